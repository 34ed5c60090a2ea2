// The tables of a project database as the builder creates them, with the value every column takes
// when a project does not give one. Column names are matched without regard to ASCII case, as
// SQL itself does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Pack.h"

namespace pack {

enum class ColumnType { Integer, Text };

struct Column {
  std::string name;
  ColumnType type = ColumnType::Integer;
  bool key = false;     // integer primary key: NULL lets SQLite number the row
  bool noCase = false;  // COLLATE NOCASE
  Value defaultValue;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  bool autoIncrement = false;  // the key is "integer primary key autoincrement"
  bool userRows = true;        // false for tables the builder fills itself (dbver)
};

// project, setting, media, music, runtimelib, backimage, accfile, dbver.
const std::vector<Table>& Schema();
const Table* FindTable(std::string_view name);
const Column* FindColumn(const Table& table, std::string_view name);

// The "create table" statement of a table.
std::string CreateStatement(const Table& table);

// Every effect index 0..160, each followed by ";".
const std::string& AllEffects();

}  // namespace pack
