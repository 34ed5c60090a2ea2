/*
 * Implements the fake system's instance locks, the in-memory settings store and the table of
 * services that FakeBackend installs; the locks live in one set of names shared by the whole
 * process.
 */
#include "platform/fake/Fake.h"


namespace platform::fake {

namespace {

std::set<std::string>& Locks() {
  static std::set<std::string> locks;
  return locks;
}

class FakeLock : public InstanceLock {
 public:
  explicit FakeLock(std::string name) : name_(std::move(name)) {}
  ~FakeLock() override {
    if (!name_.empty()) Locks().erase(name_);
  }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<InstanceLock> FakeSystem::CreateInstanceLock(const std::string& name, bool* alreadyExists) {
  *alreadyExists = !Locks().insert(name).second;
  // Only the first request records the name; a second request for it gets a lock with an empty
  // name, so destroying that lock leaves the first holder's entry in the set.
  return std::make_unique<FakeLock>(*alreadyExists ? std::string() : name);
}

const std::set<std::string>& FakeSystem::HeldLocks() { return Locks(); }

std::optional<SettingsValues> FakeSettingsStore::ReadKey(const std::string& key) {
  auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

int FakeSettingsStore::WriteKey(const std::string& key, const SettingsValues& values) {
  // A scripted failure writes nothing at all.
  if (failWith != 0) return failWith;
  // Values are merged into the key by name: names already stored but absent from `values` keep
  // their old values.
  for (const auto& [name, value] : values) keys[key][name] = value;
  return 0;
}

FakeBackend::FakeBackend() : files(CreateLocalFileSystem()) {}

Services FakeBackend::services() {
  return {.system = &system,
          .files = files.get(),
          .settings = &settings,
          .decoder = &decoder,
          .display = &display,
          .windows = &windows,
          .text = &text,
          .media = &media,
          .dialogs = &dialogs};
}

void FakeBackend::Install() { platform::Install(services()); }

}  // namespace platform::fake
