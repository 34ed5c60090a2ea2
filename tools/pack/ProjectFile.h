// Project files: a small INI-like text that can set every column of the project database.
//
//   # A line whose first non-blank character is '#' is a comment.
//   [container]                  # at most once
//   id = {6F9619FF-8B86-D011-B42D-00C04FC964FF}   # fixed project identifier; else a fresh one
//   blob = @file:extra.bin       # appends a blob that no column names (may repeat)
//
//   [project]                    # at most once: the single project row
//   projectname = "Evening show"
//   showinterval = 8
//   needpicture = 1
//   banner = @file:art/banner.bmp
//
//   [media]                      # every other section is one row; rows keep file order
//   name = dusk.jpg
//   media = @file:pictures/dusk.jpg
//
//   [setting]
//   filename = dusk.jpg
//   effect = 0;5;12;
//   title = "Dusk = gold #1"
//
// Sections: container, project, setting, media, music, runtimelib, backimage, accfile.
// Lines inside a section: `column = value`. Column names are those of the database, letter case
// ignored; a column the table lacks is an error, as is a column given twice in one section.
// Columns left out take the builder's default; a section with no lines is a row of defaults.
// `setting` rows are numbered 1, 2, ... in file order unless they give `id`.
//
// Values:
//   integer columns  decimal (25, -1) or hexadecimal (0xFFFFFF, handy for 0x00BBGGRR colours);
//                    quotes around the number are allowed.
//   text columns     bare text, trimmed, up to the end of the line or to a '#' that opens the
//                    value or follows a blank (Photo#1 keeps its '#'; only the first '=' of a
//                    line splits it); or "quoted", where '#' is a plain character and
//                    \" \\ \n \r \t are escapes. Quoting also keeps "@file:..." a literal text.
//   @file:PATH       integer columns only: appends the file as a blob and stores its blob
//                    number. PATH is relative to the project file's folder; @file:"PATH" for a
//                    path with blanks or '#'. Naming the same file twice stores it once.
//
// Blobs are numbered in the order they first appear in the file. Lines may end in CR LF.
#pragma once

#include <string>

#include "Pack.h"

namespace pack {

// Reads and parses a project file; @file paths are relative to its folder.
Project LoadProjectFile(const std::string& path);

// Parses project text; @file paths are relative to baseDir. Errors read "source:line: message".
Project ParseProjectText(const std::string& text, const std::string& baseDir,
                         const std::string& source = "project");

}  // namespace pack
