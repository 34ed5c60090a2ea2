/*
 * Path helpers, and the CMedia lookups that lead from a medium's name to its blob. FindBlob and
 * FindName ask the `media` table with the name bound as a parameter. OpenByName and LoadByName
 * then take the blob number to the container, either read a range at a time through TBlobStream or
 * fetched at once. Until Attach is called, lookups give -1 or empty results.
 */
#include "project/Media.h"

#include "project/SQLiteDB.h"
#include "project/ScrFile.h"

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string FileNamePart(const std::string& path) {
  // Either separator counts here, so "a\b/c.jpg" gives "c.jpg".
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path) {
  // Only "/" counts, unlike FileNamePart, so "C:\dir\x.exe" has no folder part and BesideProgram
  // then gives just the file name.
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string BesideProgram(const std::string& programPath, const std::string& path) {
  return FolderPart(programPath) + FileNamePart(path);
}

void CMedia::Attach(TSQLiteDB* database, TScrFile* container) {
  Database = database;
  Container = container;
}

int CMedia::FindBlob(const std::string& name) const {
  if (!Database) return -1;
  auto query = Database->QueryBound("select * from media where name = ?", {name});
  if (!query || query->Eof) return -1;
  // When several rows share the name, the first row returned wins.
  return query->GetInt("media");
}

std::uint64_t TBlobStream::Size() const { return Container ? Container->BlobSize(Number) : 0; }

std::size_t TBlobStream::Read(std::uint64_t offset, void* buffer, std::size_t length) {
  return Container ? Container->ReadBlob(Number, offset, buffer, length) : 0;
}

TBlobStream CMedia::OpenByName(const std::string& name) const {
  // Without a container the lookup is skipped and the stream, built with -1, reads as empty.
  const int number = Container ? FindBlob(name) : -1;
  return TBlobStream(Container, number);
}

bool CMedia::LoadByName(const std::string& name, std::vector<std::uint8_t>& stream) const {
  int number = FindBlob(name);
  // GetBlob is only asked once a number was found and a container is attached.
  if (number == -1 || !Container) return false;
  return Container->GetBlob(number, stream);
}

std::string CMedia::FindName(const std::string& path) const {
  const std::string file = LowerAscii(FileNamePart(path));
  // An empty pattern would match every medium.
  if (!Database || file.empty()) return {};
  // A "contains" test with LIKE's own wildcards, as stored projects expect; the name is
  // bound, so it cannot change the statement.
  auto query = Database->QueryBound("select * from media where name like ?", {"%" + file + "%"});
  if (!query || query->Eof) return {};
  return query->GetString("name");
}

std::vector<__media_file_info> ListPictureMedia(TSQLiteDB& database) {
  std::vector<__media_file_info> list;
  auto query = database.Query("select id , filename from setting where mediatype = 0");
  if (!query) return list;
  // Each returned row becomes one entry; a query that fails gives an empty list.
  for (; !query->Eof; query->Next()) list.push_back({query->GetInt("id"), query->GetString("filename")});
  return list;
}
