// The option table against what is made from it and what documents it: the
// help's layout, the parser, the manual page and the README.
#include "command/command_line.h"
#include "options/help_text.h"
#include "options/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// check that it got some lines.
std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Newlines are dropped and one at the very end adds no empty line: "a\nb\n" gives "a" and "b".
// Empty text gives no lines at all, so [0] on the result needs text that is not empty.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "--full-colour" as a manual page writes it: "\-\-full\-colour".
std::string Escaped(const std::string& option) {
  std::string escaped;
  for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

// Every spelling of the option: its long name, its alias, its short name.
std::vector<std::string> SpellingsOf(const OptionRow& row) {
  std::vector<std::string> spellings = {std::string("--") + row.longName};
  if (row.alias) spellings.push_back(std::string("--") + row.alias);
  if (row.shortName) spellings.push_back(std::string("-") + row.shortName);
  return spellings;
}

TEST(OptionTable, NamesAreUniqueAndEveryOneIsRead) {
  std::set<std::string> seen;
  for (const OptionRow& row : OptionTable()) {
    for (const std::string& spelling : SpellingsOf(row)) {
      SCOPED_TRACE(spelling);
      // One set serves all rows, so an alias that equals another option's long name counts as a
      // repeat too.
      EXPECT_TRUE(seen.insert(spelling).second) << "named twice";
      std::vector<std::string> args = {"zem_rot", spelling};
      // "x" need not be a value the option accepts. The parser may complain about it in other
      // words; just the two complaints below fail the test.
      if (row.value) args.push_back("x");
      args.insert(args.end(), {"in.png", "30"});
      std::vector<char*> argv;
      // The pointers lead into the strings of args, so args must be complete before this loop:
      // adding to it later could move the strings.
      for (std::string& arg : args) argv.push_back(arg.data());
      const CommandLine line = ReadCommandLine(int(argv.size()), argv.data());
      EXPECT_EQ(line.complaint.find("unknown option"), std::string::npos) << line.complaint;
      EXPECT_EQ(line.complaint.find("needs a value"), std::string::npos) << line.complaint;
    }
  }
}

TEST(OptionTable, EveryOptionHasHelpLinesThatFitTheColumns) {
  const std::string help = HelpText();
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(row.longName);
    ASSERT_FALSE(row.help.empty());
    const std::string first = LinesOf(row.help)[0];
    // The character after the name keeps "--out" from being found inside "--output".
    const std::size_t at = help.find(std::string("--") + row.longName + (row.value ? "=" : " "));
    ASSERT_NE(at, std::string::npos);
    // For an option on the first line rfind gives npos, and npos + 1 wraps to 0, the start of the
    // text.
    const std::size_t lineStart = help.rfind('\n', at) + 1;
    EXPECT_EQ(help.compare(lineStart + 27, first.size(), first), 0) << "the help's text begins in column 27";
  }
  for (const std::string& line : LinesOf(help)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(OptionTable, TheManualPageAndTheReadmeDescribeEveryOption) {
  // Each option is an item of the manual's OPTIONS (".TP", then its names),
  // and a row of the README's table of options.
  const std::vector<std::string> manual = LinesOf(FileText(ZEM_SOURCE_DIR "/doc/zem_rot.1.in"));
  const std::vector<std::string> readme = LinesOf(FileText(ZEM_SOURCE_DIR "/README.md"));
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());
  for (const OptionRow& row : OptionTable()) {
    bool itemised = false;
    // The names stand on the line after ".TP", so the loop stops one line early to keep manual[k +
    // 1] in range.
    for (std::size_t k = 0; k + 1 < manual.size(); ++k) {
      if (manual[k] != ".TP") continue;
      bool all = true;
      for (const std::string& spelling : SpellingsOf(row)) {
        const std::string name = Escaped(spelling);
        // The whole name somewhere on the line: not "\-\-out" inside "\-\-output" alone.
        bool whole = false;
        // Each place the name occurs is tried: in "\-\-output \-\-out" the first hit is followed
        // by "p" and rejected, the second ends the line and counts.
        for (std::size_t at = manual[k + 1].find(name); at != std::string::npos && !whole;
             at = manual[k + 1].find(name, at + 1)) {
          const std::size_t end = at + name.size();
          whole = end == manual[k + 1].size() || std::string(" \"=").find(manual[k + 1][end]) != std::string::npos;
        }
        all = all && whole;
      }
      // One item has to hold all the spellings together; spellings spread over several items do
      // not add up.
      itemised = itemised || all;
    }
    EXPECT_TRUE(itemised) << "no item of the manual page names every spelling of --" << row.longName;
    bool tabled = false;
    const std::string name = std::string("`--") + row.longName;
    for (const std::string& line : readme) {
      const std::size_t at = line.find(name);
      // The name must stand in the row's first cell, before the first " | ", so a mention in
      // another option's description does not count. The row's opening bar has no space before it
      // and is not taken for that separator.
      tabled = tabled || (line.rfind("| `", 0) == 0 && at != std::string::npos && at < line.find(" | "));
    }
    EXPECT_TRUE(tabled) << "no row of the README's table of options names --" << row.longName;
  }
}

}  // namespace
