// Pieces of the program that a whole run cannot reach on purpose: the
// library's message printer and its quiet, the format of a file name, both
// kinds of output file, and the stream that writes them.
#include "files/descriptor_stream.h"
#include "files/output_file.h"
#include "job/format_from_name.h"
#include "job/library_messages.h"
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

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
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FREE_IMAGE_FORMAT(999), "x"); }), "\n*** (null) Format\nx ***\n");
  // Bytes from a file must not reach the terminal as controls.
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_TIFF, "tag \x1b[2J\n"); }),
            "\n*** TIFF Format\ntag \\e[2J\\n ***\n");
  {
    const QuietLibrary quiet;
    EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_PNG, "hidden"); }), "");
    { const QuietLibrary inner; }
    EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_PNG, "hidden"); }), "");
  }
  EXPECT_EQ(StandardOutputOf([] { PrintLibraryMessage(FIF_PNG, "shown"); }), "\n*** PNG Format\nshown ***\n");
}

// What a trial says while the library is quiet is dropped as the quiet
// ends; what a real load says is kept for the run's warning or failure.
TEST(LibraryMessages, QuietDropsTheCodecErrorsOfATrial) {
  InstallCodecHandlers();
  TakeCodecErrors();
  {
    const QuietLibrary quiet;
    TIFFError("TIFFWriteDirectory", "trial refused");
  }
  EXPECT_EQ(TakeCodecErrors(), "");
  TIFFError("TIFFReadDirectory", "damaged");
  EXPECT_EQ(TakeCodecErrors(), "TIFFReadDirectory: damaged");
}

// The format comes from the last ending of the file's own name, whatever
// the folders are called.
TEST(FormatFromName, TheLastEndingOfTheFileNameAlone) {
  const struct {
    const char* name;
    FREE_IMAGE_FORMAT format;
  } cases[] = {
      {"rotated.tif", FIF_TIFF},     {"out.PNG", FIF_PNG},   {"a.b.jpg", FIF_JPEG},
      {"dir.png/out", FIF_UNKNOWN},  {"./out", FIF_UNKNOWN}, {"out.xyz", FIF_UNKNOWN},
      {"shots.tif/in.bmp", FIF_BMP}, {"out", FIF_UNKNOWN},   {"out.tif.toolongforanyformat", FIF_UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFromName(c.name), c.format) << c.name;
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

// Starting writeback on the way, and answering seeks to where a writing
// stream already is without a real one, change no byte: a file written in
// pieces of odd sizes past several writeback starts, patched at its start
// as a TIFF writer does, appended to at its end and read back (as a
// multi-page TIFF is) holds exactly what was written once committed.
TEST_F(OutputFiles, WritebackAndKeptSeeksKeepEveryByte) {
  std::string expected;
  std::uint32_t grain = 7;
  while (expected.size() < std::size_t(3 * DescriptorStream::kWritebackBytes + 12345)) {
    grain = grain * 1103515245u + 12345u;
    expected += char(grain >> 24);
  }
  std::string reason;
  OutputFile file;
  ASSERT_TRUE(file.Create(Path("out.tif"), reason)) << reason;
  {
    DescriptorStream stream(file.Descriptor(), "w+b");
    ASSERT_TRUE(stream.IsOpen());
    FreeImageIO* io = stream.IO();
    fi_handle handle = stream.Handle();
    const unsigned pieces[] = {1, 8191, 3, 100003, 777};
    for (std::size_t at = 0, k = 0; at < expected.size(); ++k) {
      ASSERT_EQ(io->seek_proc(handle, 0, k % 2 ? SEEK_END : SEEK_CUR), 0);
      const unsigned piece = unsigned(std::min<std::size_t>(pieces[k % 5], expected.size() - at));
      ASSERT_EQ(io->write_proc(&expected[at], 1, piece, handle), piece);
      at += piece;
      ASSERT_EQ(io->tell_proc(handle), long(at));
    }
    expected.replace(4, 4, "HEAD");
    ASSERT_EQ(io->seek_proc(handle, 4, SEEK_SET), 0);
    ASSERT_EQ(io->write_proc(const_cast<char*>("HEAD"), 1, 4, handle), 4u);
    ASSERT_EQ(io->seek_proc(handle, 8, SEEK_SET), 0);  // where it is: no real seek
    char back[16] = {};
    ASSERT_EQ(io->read_proc(back, 1, sizeof back, handle), sizeof back);
    EXPECT_EQ(std::string(back, sizeof back), expected.substr(8, sizeof back));
    ASSERT_EQ(io->seek_proc(handle, 0, SEEK_END), 0);
    ASSERT_EQ(io->write_proc(const_cast<char*>("TAIL"), 1, 4, handle), 4u);
    expected += "TAIL";
    ASSERT_EQ(io->tell_proc(handle), long(expected.size()));
    ASSERT_TRUE(stream.Flush());
  }
  EXPECT_FALSE(HasOutput());
  ASSERT_TRUE(file.Commit(reason)) << reason;
  EXPECT_TRUE(ReadFile(Path("out.tif")) == expected);
}

}  // namespace
