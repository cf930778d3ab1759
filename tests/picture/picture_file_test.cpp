// Whole-file reading and safe writing on real files in a temporary folder.
#include "picture/picture_file.h"
#include "picture/atomic_output_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::picture {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives each test a new folder of its own, removed afterwards with all it holds. Tests compare
// Entries() with the exact set of names they expect, so a temporary left behind by a failed or
// finished write shows up as an extra name.
class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends in
    // them; afterwards the string holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "vantrel_picture_file_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::set<std::string> Entries() const {
    std::set<std::string> out;
    // Hidden names are listed too, but subfolders are not entered.
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  void Put(const std::string& name, const std::string& content) {
    // The stream is a temporary object, so the file is flushed and closed by the end of this
    // statement.
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  static Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
  // The bytes read, or empty bytes when the read gives nothing.
  static Bytes ReadFileBytes(const std::string& path) {
    // A failed read and an empty result look the same here; tests that care about the difference
    // call ReadPictureFile themselves.
    return ReadPictureFile(path).value_or(Bytes{});
  }

  fs::path dir_;
};

TEST_F(PictureFileTest, RoundTripsAndLeavesOnlyTheTarget) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes big(3 * 1024 * 1024 + 7);
  // The first term repeats every 256 bytes; the second adds one every 512, so misplaced blocks
  // show. Byte 0 is 0, for example, and byte 512 is 1. The odd length of 3 MB + 7 leaves a partial
  // block at the end.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  const std::vector<Case> cases = {
      {"empty", {}}, {"one byte", {0x42}}, {"with NULs", {0, 1, 0, 255}}, {"3 MB", big}};
  for (const auto& c : cases) {
    const std::string path = Path("out.bmp");
    ASSERT_TRUE(WriteFileAtomically(path, c.bytes)) << c.name;
    // The size is checked on disk because ReadPictureFile refuses an empty file: for the "empty"
    // case ReadFileBytes gives empty bytes whatever was written.
    EXPECT_EQ(fs::file_size(path), c.bytes.size()) << c.name;
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    EXPECT_EQ(Entries(), std::set<std::string>{"out.bmp"}) << c.name;
  }
}

TEST_F(PictureFileTest, ReplacesAnExistingFileKeepingItsPermissions) {
  // Longer than the new content, so writing over the old bytes without cutting the file would
  // leave a tail.
  Put("old.bmp", "a much longer earlier content");
  ::chmod(Path("old.bmp").c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(Path("old.bmp"), B("new")));
  EXPECT_EQ(ReadFileBytes(Path("old.bmp")), B("new"));
  struct stat st {};
  ASSERT_EQ(::stat(Path("old.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), std::set<std::string>{"old.bmp"});
}

TEST_F(PictureFileTest, FailuresLeaveEverythingAsItWas) {
  Put("keep.bmp", "earlier");
  fs::create_directory(dir_ / "folder.bmp");
  // The folder is not empty, so a plain rename or rmdir could not replace or remove it.
  Put("folder.bmp/inside", "x");
  struct Case {
    const char* name;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"folder that does not exist", Path("missing/out.bmp")},
      {"name that is a folder", Path("folder.bmp")},
      {"path ending in a slash", Path("folder.bmp") + "/"},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WriteFileAtomically(c.path, B("new bytes"))) << c.name;
    EXPECT_EQ(Entries(), (std::set<std::string>{"keep.bmp", "folder.bmp"})) << c.name;
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.bmp")) << c.name;
    EXPECT_EQ(ReadFileBytes(Path("folder.bmp/inside")), B("x")) << c.name;
    EXPECT_EQ(ReadFileBytes(Path("keep.bmp")), B("earlier")) << c.name;
  }
}

// Replacing is for files: a FIFO, a socket or a device under the target's
// name (an output named /dev/null) stays what it was and no temporary is
// left.
TEST_F(PictureFileTest, ReplacesNothingButAFile) {
  struct Case {
    const char* name;
    // Returns false when the object cannot be made here, for lack of rights or because the path is
    // too long for a socket.
    bool (*make)(const std::string& path);
    mode_t type;
  };
  const std::vector<Case> cases = {
      {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, S_IFIFO},
      {"socket",
       [](const std::string& p) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The path and its closing NUL must both fit into sun_path.
         if (p.size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound =
             s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         // Closing the descriptor does not remove the name bind created, so the socket stays in
         // the folder.
         if (s >= 0) ::close(s);
         return bound;
       },
       S_IFSOCK},
      // A copy of /dev/null; making one takes root, as replacing the real one would.
      {"character device",
       [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
       S_IFCHR},
  };
  for (const auto& c : cases) {
    const std::string path = Path("out.bmp");
    if (!c.make(path)) {
      // A FIFO needs no special rights, so failing to make one fails the test; the other kinds are
      // skipped.
      EXPECT_NE(c.type, S_IFIFO) << c.name << ": " << std::strerror(errno);
      continue;
    }
    AtomicOutputFile file;
    std::string error;
    // Opening and writing succeed although the name is taken by something else; the refusal comes
    // from Commit, even with replacing allowed.
    ASSERT_TRUE(file.Open(path, &error)) << c.name << ": " << error;
    ASSERT_TRUE(file.WriteAll("new", 3)) << c.name;
    EXPECT_FALSE(file.Commit(true, &error)) << c.name;
    EXPECT_EQ(error, "not a regular file") << c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
    // The file object is still alive here, so the failed Commit itself must have removed the
    // temporary, not the destructor.
    EXPECT_EQ(Entries(), std::set<std::string>{"out.bmp"}) << c.name;
    ::unlink(path.c_str());
  }
}

// A write that fails midway (the file size limit stops it; this works for
// root as well) leaves the earlier file and no temporary.
TEST_F(PictureFileTest, WriteFailingMidwayKeepsTheEarlierFile) {
  Put("keep.bmp", "earlier");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail with an
  // error the code can handle.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered; an unprivileged process could not raise the hard one again.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = WriteFileAtomically(Path("keep.bmp"), Bytes(100000, 7));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  // The limit and the handler apply to the whole process, so both are restored before anything is
  // checked.
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFileBytes(Path("keep.bmp")), B("earlier"));
  EXPECT_EQ(Entries(), std::set<std::string>{"keep.bmp"});
}

TEST_F(PictureFileTest, ReadRefusesWhatIsNoPictureFileAndSaysWhy) {
  Put("empty", "");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  // strerror may reuse its buffer, so each reason is copied into a string.
  const std::vector<Case> cases = {
      {"empty path", "", std::strerror(ENOENT)},
      {"missing", Path("missing"), std::strerror(ENOENT)},
      {"empty file", Path("empty"), "the file is empty"},
      {"folder", Path("folder"), "it is a folder"},
      // Opened without blocking: no writer does not mean waiting for one.
      {"fifo without writer", Path("fifo"), "not a regular file"},
      // Endless bytes: refused from its kind, before any byte is read.
      {"endless device", "/dev/zero", "not a regular file"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(ReadPictureFile(c.path, &reason).has_value()) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

// The size limit lets through the largest BMP the decoders accept (a 32-bit
// picture of kMaxFramePixels pixels with its headers) and nothing beyond
// the limit. Sparse files: the sizes cost no disk.
TEST_F(PictureFileTest, SizeLimitAdmitsTheLargestDecodableBmp) {
  struct Case {
    const char* name;
    uint64_t size;
    bool read;
  };
  // A 14-byte file header, the 124-byte version 5 information header and four bytes per pixel.
  constexpr uint64_t kLargestBmp = 14 + 124 + kMaxFramePixels * 4;
  static_assert(kLargestBmp <= kMaxPictureFileBytes);
  const std::vector<Case> cases = {
      {"largest 32-bit BMP", kLargestBmp, true},
      {"one byte beyond", kMaxPictureFileBytes + 1, false},
  };
  for (const auto& c : cases) {
    const std::string path = Path("sparse.bmp");
    { std::ofstream(path, std::ios::binary) << "BM"; }
    // Extends the two-byte file with a hole that reads as zeros.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0) << c.name;
    if (!c.read) {
      std::string reason;
      EXPECT_FALSE(ReadPictureFile(path, &reason).has_value()) << c.name;
      EXPECT_EQ(reason, "too large to be a picture") << c.name;
      continue;
    }
    const std::optional<PictureBytes> bytes = ReadPictureFile(path);
    ASSERT_TRUE(bytes.has_value()) << c.name;
    EXPECT_EQ(bytes->size(), c.size) << c.name;
    EXPECT_EQ((*bytes)[0], 'B') << c.name;
  }
}

TEST_F(PictureFileTest, NoReplaceKeepsAnExistingTargetAndItsTemporaryGoes) {
  Put("taken.bmp", "earlier");
  AtomicOutputFile out;
  std::string error;
  // An existing target does not stop Open or WriteAll; it matters only at Commit, where false
  // forbids replacing it.
  ASSERT_TRUE(out.Open(Path("taken.bmp"), &error)) << error;
  ASSERT_TRUE(out.WriteAll("new", 3));
  EXPECT_FALSE(out.Commit(false, &error));
  EXPECT_EQ(error, "exists");
  EXPECT_EQ(ReadFileBytes(Path("taken.bmp")), B("earlier"));
  EXPECT_EQ(Entries(), std::set<std::string>{"taken.bmp"});
}

TEST_F(PictureFileTest, LongNameStillWrites) {
  // Linux file systems commonly allow names of 255 bytes, so a temporary named by adding more than
  // five characters to this one would be too long to create.
  const std::string name(250, 'n');
  ASSERT_TRUE(WriteFileAtomically(Path(name), B("abc")));
  EXPECT_EQ(ReadFileBytes(Path(name)), B("abc"));
  EXPECT_EQ(Entries(), std::set<std::string>{name});
}

}  // namespace
}  // namespace vantrel::picture
