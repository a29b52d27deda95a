// Pieces of the program that a whole run cannot reach on purpose: the
// library's message printer, and both kinds of output file.
#include "library_messages.h"
#include "output_file.h"
#include "program_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What `print` writes on standard output.
template <typename Print>
std::string StandardOutputOf(Print print) {
  std::fflush(stdout);
  char name[] = "/tmp/zem_stdout_XXXXXX";
  const int capture = mkstemp(name);
  const int saved = dup(1);
  dup2(capture, 1);
  print();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(capture);
  const std::string text = ReadFile(name);
  unlink(name);
  return text;
}

TEST(LibraryMessages, PrintedInTheirFrameAsPlainText) {
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_PNG, "100% %s %n done"); }),
            "\n*** PNG Format\n100% %s %n done ***\n");
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FREE_IMAGE_FORMAT(999), "x"); }),
            "\n*** (null) Format\nx ***\n");
  // Bytes from a file must not reach the terminal as controls.
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_TIFF, "tag \x1b[2J\n"); }),
            "\n*** TIFF Format\ntag \\e[2J\\n ***\n");
  SetLibraryMessagesQuiet(true);
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_PNG, "hidden"); }), "");
  SetLibraryMessagesQuiet(false);
}

class OutputFiles : public ProgramFolder {
 protected:
  void Write(const OutputFile& file, const std::string& text) {
    ASSERT_EQ(write(file.Descriptor(), text.data(), text.size()), ssize_t(text.size()));
  }
};

// Unnamed (O_TMPFILE) and named (the fallback) files behave alike: nothing
// at the name until committed, then the whole file at once, and nothing
// left when discarded.
TEST_F(OutputFiles, BothKindsReplaceWholeOrNotAtAll) {
  for (OutputFile::Kind kind : {OutputFile::Kind::kUnnamed, OutputFile::Kind::kNamed}) {
    SCOPED_TRACE(kind == OutputFile::Kind::kUnnamed ? "unnamed" : "named");
    WriteText("out.tif", "old");
    std::string reason;
    {
      OutputFile file;
      ASSERT_TRUE(file.Create(Path("out.tif"), reason, kind)) << reason;
      EXPECT_EQ(file.IsUnnamed(), kind == OutputFile::Kind::kUnnamed);
      Write(file, "abandoned");
      file.Discard();
    }
    EXPECT_EQ(ReadFile(Path("out.tif")), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.tif"}));

    OutputFile file;
    ASSERT_TRUE(file.Create(Path("out.tif"), reason, kind)) << reason;
    Write(file, "new");
    EXPECT_EQ(ReadFile(Path("out.tif")), "old");
    ASSERT_TRUE(file.Commit(reason)) << reason;
    EXPECT_EQ(ReadFile(Path("out.tif")), "new");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.tif"}));

    unlink(Path("out.tif").c_str());  // and to a name that is free
    ASSERT_TRUE(file.Create(Path("out.tif"), reason, kind)) << reason;
    Write(file, "first");
    ASSERT_TRUE(file.Commit(reason)) << reason;
    EXPECT_EQ(ReadFile(Path("out.tif")), "first");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.tif"}));
  }
}

}  // namespace
