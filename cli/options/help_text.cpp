/*
 * Builds the text that --help prints and holds the usage line that a refused command line is
 * shown. HelpText puts the usage and the general account first, then one entry for each row of the
 * option table, in table order, and ends with the exit statuses. OptionLines lays out one entry,
 * so a new option needs a row in the table and no change here.
 */
#include "options/help_text.h"

#include "options/option_table.h"

#define ZEM_USAGE "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n"

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would be private to this file.
const char kUsage[] = ZEM_USAGE;

namespace {

const char kAbout[] =
    "        zem_rot [options] <input file name> <angle in degrees> [options]\n"
    "        zem_rot [options] --out-dir DIR <input file name>... <angle in degrees>\n"
    "\n"
    "Turns the picture by the angle, counter-clockwise as displayed for a positive\n"
    "angle, clockwise for a negative one, and writes rotated.tif in the current\n"
    "folder. An angle of 0 (or 360) gives the picture back unchanged. An input of -\n"
    "reads the picture from standard input.\n"
    "\n"
    "Nothing of the picture is lost: its colour profile and metadata (in a TIFF,\n"
    "the camera's EXIF tags too) are kept, a camera's or a TIFF's orientation is\n"
    "applied first (the result says 1), the resolution follows the picture onto its\n"
    "side, every page of a TIFF and every frame of an animated GIF is turned, and\n"
    "4- and 16-bit bitmaps are widened to 8 and 24 bits. A picture the decoder gave\n"
    "despite damage is turned with a warning.\n"
    "\n"
    "Options may come before, between or after the input and the angle; -- ends\n"
    "them (zem_rot -o out.png -- -scan.png 30). Exactly two arguments whose second\n"
    "is a number are always the input and the angle, so zem_rot -scan.png 30 turns\n"
    "the file -scan.png. A long option may be cut short while it names one option.\n";

const char kExitStatus[] =
    "\n"
    "Exit status: 0 the picture was written; 1 the input could not be read or\n"
    "turned, or the output could not be written (with --out-dir: any input); 255\n"
    "wrong arguments, or an angle that is not a usable number.\n";

// An option's help lines begin in this column.
const std::size_t kHelpColumn = 27;

// "  -o, --output=FILE        write FILE ...", and the rest of its lines
// under the first.
std::string OptionLines(const OptionRow& row) {
  // Six blanks take the place of "  -o, " in a row without a short letter, so that the long names
  // line up.
  std::string names = row.shortName ? std::string("  -") + row.shortName + ", " : std::string(6, ' ');
  names += std::string("--") + row.longName + (row.value ? std::string("=") + row.value : "");
  // "  -o, --output=FILE" has 19 characters, so 8 blanks follow; names of more than 25 get 2
  // blanks and push their first line past the column.
  std::string lines = names + std::string(names.size() + 2 > kHelpColumn ? 2 : kHelpColumn - names.size(), ' ');
  for (char c : row.help) lines += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
  return lines + "\n";
}

}  // namespace

std::string HelpText() {
  std::string help = std::string(kUsage) + kAbout;
  for (const OptionRow& row : OptionTable()) help += OptionLines(row);
  return help + kExitStatus;
}
