// The install operations against Wine's environment, file system and shell,
// and the payload record they write.
// tests/install/run_install_tests.py runs this program with a read-only
// folder, a nearly full disk and a folder for links (whose files it then
// reads again with lnkinfo) named in environment variables.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install/operations.h"
#include "install/payload.h"
#include "install/targets.h"
#include "shell/carried/blocks.h"
#include "shell/process.h"
#include "tests/unit/outcome_checks.h"

namespace {

// The functions under test hand back text the caller must release, so it is copied first and
// released second; the other order would read freed memory. The pointer must not be null, since
// std::string cannot be built from one. Each call uses up its argument: the text may not be read
// or released again.
std::string Taken(char* text) {
    std::string copy = text;
    ReleaseBlock(text);
    return copy;
}

// An unset variable leaves the buffer at its initial empty text, which the tests needing a
// prepared folder take as the sign that they were started without the wrapper and assert on.
std::string Place(const char* variable) {
    char value[MAX_PATH] = "";
    GetEnvironmentVariableA(variable, value, MAX_PATH);
    return value;
}

// Any failure to open gives "(missing)", so a folder, or a file whose holder does not share
// reading, looks the same as no file. An existing empty file gives "" and stays distinct from
// that. Tests compare this text before and after a step to show that nothing has appeared at a
// path.
std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    char chunk[65536];
    // At the end of the file ReadFile succeeds with zero bytes, so the loop needs both conditions:
    // the result stops it on an error and the count stops it at the end.
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

// A fatal assertion in here returns from this helper alone; the calling test records the failure
// and carries on.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "could not make " << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    // Closed before the size is asserted, because a failing assertion returns at once and would
    // leave the handle open, and the file locked, for the rest of the run.
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size()) << "short fixture " << path;
}

// A folder that is missing or cannot be searched gives an empty list, just as an empty one does.
// Names come in the file system's order, so lists that may differ in order go through Sorted
// before they are compared.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Works depth first, since RemoveDirectoryA takes only empty folders. Failures go unreported, and
// a path that does not exist is no error, so it can run before a test as well as after one.
void RemoveTree(const std::string& path) {
    for (const std::string& name : FolderEntries(path)) {
        std::string child = path + "\\" + name;
        // DeleteFileA refuses read-only files, and several cases leave such files behind, so the
        // attributes are reset first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        // DeleteFileA also fails on a folder, and that failure is what leads into the recursion. A
        // file that cannot be deleted takes the same way, where it lists no entries and the folder
        // removal fails quietly.
        if (!DeleteFileA(child.c_str())) RemoveTree(child);
    }
    RemoveDirectoryA(path.c_str());
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit among them, so it must be ruled out
// before the bit is tested; otherwise a missing path would count as a folder.
bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file's bytes handed over in pieces of at most piece bytes, as the
// payload is; with error set, that error comes instead of the piece after
// the first failAfter bytes.
struct TestBytes : FileBytes {
    explicit TestBytes(std::string whole, size_t piece = 65536, uint32_t error = 0, size_t failAfter = 0)
        : FileBytes{Next}, whole(std::move(whole)), piece(piece), error(error), failAfter(failAfter) {}
    static uint32_t Next(FileBytes* self, ExpandedBlock* out) {
        auto* t = (TestBytes*)self;
        if (t->error && t->at >= t->failAfter) return t->error;
        size_t size = std::min(t->piece, t->whole.size() - t->at);
        *out = {(const uint8_t*)t->whole.data() + t->at, (uint32_t)size};
        t->at += size;
        return 0;
    }
    std::string whole;
    size_t piece, at = 0;
    uint32_t error;
    size_t failAfter;
};

Outcome Write(const std::string& path, const std::string& bytes) {
    TestBytes pieces(bytes);
    return WriteBytesToFile(path.c_str(), &pieces);
}

// Each byte depends only on its index and the seed, so a test can rebuild the expected content
// instead of keeping it, and a shorter pattern is a prefix of a longer one with the same seed.
// With seed 7 the first bytes are 7 >> 3 = 0, 138 >> 3 = 17 and 269 >> 3 = 33.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + seed) >> 3);
    return bytes;
}

// A fresh, empty folder of the test's own under the temporary folder.
class ScratchTest : public testing::Test {
protected:
    // GetTempPathA ends its result with a backslash, so the name is appended directly. That name
    // is fixed, so tests built on this fixture must run one after another, not in two processes at
    // once.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        scratch = std::string(temp) + "velkorin-install-test";
        // A run that was killed leaves its folder behind, and CreateDirectoryA would then fail
        // because the name exists.
        RemoveTree(scratch);
        // A fatal failure in SetUp keeps the test body from running, so no test works in a folder
        // that is not there.
        ASSERT_TRUE(CreateDirectoryA(scratch.c_str(), nullptr)) << "scratch " << scratch;
    }
    void TearDown() override { RemoveTree(scratch); }
    std::string scratch;
};

// The record as the build stored it after the image, expanded in pieces:
// its header, then the payload file's bytes. The wrapper hands over a copy
// of the build's payload as INSTALL_TEST_PAYLOAD.
TEST(InstallTargets, PayloadRecordIsThePayloadFile) {
    std::string file = ReadFileBytes(Place("INSTALL_TEST_PAYLOAD"));
    ASSERT_NE(file, "(missing)") << "payload file " << Place("INSTALL_TEST_PAYLOAD");
    ASSERT_EQ(StoredPayload().expandedSize, PayloadRecordHeaderSize + file.size())
        << "the expanded block is the record alone";
    PayloadPieces pieces;
    std::string record;
    ExpandedBlock piece;
    do {
        ASSERT_EQ(0u, pieces.Next(&piece)) << "after " << record.size() << " bytes";
        record.append((const char*)piece.data, piece.size);
    } while (piece.size);
    const uint32_t header[] = {PayloadRecordLead, (uint32_t)file.size()};
    EXPECT_TRUE(record == std::string((const char*)header, sizeof header) + file)
        << "record bytes differ from " << Place("INSTALL_TEST_PAYLOAD");
}

// The wrapper starts this program with INSTALL_TEST_ENV_SET, _EMPTY, _GBK
// and _POLISH, under code page 936.
TEST(ReadEnvironmentText, ValueAsTheProcessReceivedIt) {
    struct Case {
        const char* name;
        const char* expected;
        bool exact;
    };
    const Case cases[] = {
        {"INSTALL_TEST_ENV_SET", "C:\\Program Files", true},
        {"install_test_env_set", "C:\\Program Files", true},
        {"Install_Test_Env_Set", "C:\\Program Files", true},
        // A name that another begins with is not that one.
        {"INSTALL_TEST_ENV_SE", "", true},
        {"INSTALL_TEST_ENV_UNSET", "", true},
        {"INSTALL_TEST_ENV_EMPTY", "", true},
        // 誠 is D5 5C in GBK.
        {"install_test_env_gbk", "D:\\\xD5\x5C", true},
        // GBK has no Ł: the code page's default character stands for it, never its look-alike L.
        {"INSTALL_TEST_ENV_POLISH", "C:\\?ukasz", false},
    };
    for (const Case& c : cases) {
        bool exact = !c.exact;
        EXPECT_EQ(Taken(ReadEnvironmentText(c.name, &exact)), c.expected) << "variable " << c.name;
        EXPECT_EQ(c.exact, exact) << "variable " << c.name;
    }
}

// The join adds and drops no separator: a first part ending in a backslash and a second starting
// with a slash keep both, as the desktop row shows. Callers therefore choose parts that fit
// together.
TEST(JoinTexts, BytesOfBothPartsUnchanged) {
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {
        {"", "", ""},
        {"C:\\Program Files", "", "C:\\Program Files"},
        {"", "/Velkorin", "/Velkorin"},
        {"C:\\Program Files", "/Velkorin/Quorvane7.5.exe", "C:\\Program Files/Velkorin/Quorvane7.5.exe"},
        {"C:\\Users\\Desktop\\", "/Velkorin7.5.lnk", "C:\\Users\\Desktop\\/Velkorin7.5.lnk"},
        // 誠 is D5 5C in GBK: its trail byte is a backslash and must stay one byte.
        {"C:\\\xD5\x5C", "/\xD5\x5C", "C:\\\xD5\x5C/\xD5\x5C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Taken(JoinTexts(c.first, c.second)), c.expected)
            << "joining \"" << c.first << "\" and \"" << c.second << "\"";
}

// The child side of the refused-heap test: once every free stretch of the
// address space of 8 MiB or more is reserved, the heap cannot find room for
// the joined text's 16 MiB + 1 bytes.
int JoinWithRefusedHeap() {
    // 8 << 20 is 8,388,608. The part is joined to itself, so the result needs 2 * 8,388,608 + 1 =
    // 16,777,217 bytes with its terminator, the number the parent test expects to read in the box.
    // Changing this size means changing that number too.
    const size_t half = 8 << 20;
    // Taken before the address space is used up, since it would find no room afterwards. The extra
    // byte holds the terminator. Exit code 2 means that the setup failed and the refusal was never
    // tried.
    char* part = (char*)VirtualAlloc(nullptr, half + 1, MEM_COMMIT, PAGE_READWRITE);
    if (!part) return 2;
    memset(part, 'a', half);
    part[half] = 0;
    // Goes from 1 GiB down by halves to 8 MiB and repeats each size until it is refused. Starting
    // large fills the space in few calls, and the smaller sizes then take what is left between.
    // Reserved pages use up addresses without committing memory.
    for (size_t size = (size_t)1 << 30; size >= half; size /= 2) {
        while (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        }
    }
    ReleaseBlock(JoinTexts(part, part));
    return 3;  // not reached when the refusal is fatal
}

// The child side of the refused-environment test: an environment of 8 MB
// (256 values of 32,000 bytes) whose copy the heap can no longer give once
// every free stretch of 4 MiB or more is reserved.
int ReadWithRefusedEnvironment() {
    std::string value(32000, 'v');
    for (int i = 0; i < 256; i++)
        if (!SetEnvironmentVariableA(("VELKORIN_FILL_" + std::to_string(i)).c_str(), value.c_str())) return 2;
    for (size_t size = (size_t)1 << 30; size >= (4u << 20); size /= 2) {
        while (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        }
    }
    bool exact;
    ReleaseBlock(ReadEnvironmentText("ProgramFiles", &exact));
    return 3;  // not reached when the refusal is fatal
}

// Passed through EnumWindows to its callback: process goes in as the child to look for, and window
// comes out, staying null until the box is found.
struct ErrorBox {
    DWORD process;
    HWND window;
};

// Both owner and title must match: the child may own other top-level windows, and another program
// may show a box with the same title. GetWindowTextA answers in the ANSI code page, so the
// comparison with GBK bytes needs a process running under that code page.
BOOL CALLBACK FindErrorBox(HWND window, LPARAM parameter) {
    ErrorBox* box = (ErrorBox*)parameter;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char title[32] = "";
    GetWindowTextA(window, title, sizeof title);
    if (owner == box->process && strcmp(title, "\xB4\xED\xCE\xF3") == 0) {  // 错误
        box->window = window;
        // FALSE ends the enumeration at the first match, so a later window cannot replace the one
        // found.
        return FALSE;
    }
    return TRUE;
}

// Runs this program with the arguments and gives the text of the fatal box
// it shows, then its exit code once the box is dismissed.
void RunToFatalBox(const std::string& arguments, std::string* text, DWORD* exitCode) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The program's path is quoted because it may contain spaces, which would otherwise split it
    // into several arguments. CreateProcessA takes the command line as a writable buffer, hence
    // the address of the string's first character below.
    std::string command = std::string("\"") + self + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child;
    // If the start fails, this returns with text and exit code as the caller set them.
    ASSERT_TRUE(
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        << "starting " << command << ": error " << GetLastError();
    ErrorBox box = {child.dwProcessId, nullptr};
    // The wait on the process is also the pause between looks at the windows: 300 tries of 100 ms
    // give the box about 30 seconds to appear. A child that ends earlier stops the loop at once,
    // with window still null.
    for (int tries = 0; !box.window && tries < 300; ++tries) {
        if (WaitForSingleObject(child.hProcess, 100) == WAIT_OBJECT_0) break;
        EnumWindows(FindErrorBox, (LPARAM)&box);
    }
    char boxText[512] = "";
    if (box.window) {
        // 0xFFFF is the control id a standard message box gives its text. It has to be read before
        // the box is dismissed, since the control goes away with it.
        GetDlgItemTextA(box.window, 0xFFFF, boxText, sizeof boxText);
        // Posted, not sent, so this process does not wait on the child while it closes the box and
        // shuts down.
        PostMessageA(box.window, WM_COMMAND, IDOK, 0);
    }
    // A child that outlasts ten more seconds is ended here so that none stays behind after the
    // test. The flag keeps that apart from an ending of its own, which is checked below.
    bool ended = WaitForSingleObject(child.hProcess, 10000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 0);
    GetExitCodeProcess(child.hProcess, exitCode);
    // Both handles are closed before the assertions, because the fatal one returns from the
    // function.
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_TRUE(box.window) << "no box titled 错误 from the child; its exit code " << *exitCode;
    EXPECT_TRUE(ended) << "the child did not end once its box was dismissed";
    *text = boxText;
}

// A refused heap is the fatal box, with the byte count asked for where it is
// known (GetEnvironmentStringsA, which gives no block, does not say), and
// exit code -1.
TEST(RefusedHeap, ShowsTheFatalBoxAndEndsWithMinusOne) {
    // Each row names a child mode that main understands and the byte count its box must show. The
    // first is the joined size, 16,777,217; the second is 0, since the size of the environment's
    // copy is not known to the caller.
    const struct {
        const char* child;
        const char* size;
    } cases[] = {
        {"--join-with-refused-heap", "16777217"},
        {"--read-with-refused-environment", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.child);
        std::string text;
        DWORD exitCode = 0;
        // A fatal failure inside returns here with the text still empty, so the comparisons below
        // fail as well and the trace names the child mode.
        RunToFatalBox(c.child, &text, &exitCode);
        // 运行时出错! / blank / 错误信息：分配 N 字节内存失败!
        EXPECT_EQ(text, std::string("\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!\r\n\r\n"
                                    "\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2\xA3\xBA"
                                    "\xB7\xD6\xC5\xE4 ") +
                            c.size + " \xD7\xD6\xBD\xDA\xC4\xDA\xB4\xE6\xCA\xA7\xB0\xDC!\r\n");
        // The exit code is read as an unsigned DWORD, where -1 is 0xFFFFFFFF. The children's own
        // codes 2 and 3 cannot be mistaken for it.
        EXPECT_EQ(exitCode, 0xFFFFFFFFu) << "exit code after the fatal error";
    }
}

using CreateFolderTest = ScratchTest;

TEST_F(CreateFolderTest, OneFolderWhoseParentExistsThereAfterwards) {
    ASSERT_TRUE(CreateDirectoryA((scratch + "\\existing").c_str(), nullptr));
    WriteFileBytes(scratch + "\\file", "a file where the folder goes");
    struct Case {
        const char* name;
        Outcome expected;
        const char* existsAfter;  // null: nothing to look at
    };
    // CreateDirectoryA reports the same error for an existing folder and an existing file, yet
    // only the folder may count as Done, so the step has to look at what stands there. The GBK row
    // ends in the byte 5C, which belongs to the character and must not be taken for a separator.
    const Case cases[] = {
        {"/Velkorin", Done, "Velkorin"},
        {"\\\xD5\x5C", Done, "\xD5\x5C"},
        // Made before is as good: the step is for the folder to be there.
        {"\\existing", Done, "existing"},
        {"\\file", {CauseSystemError, false, ERROR_ALREADY_EXISTS}, nullptr},
        {"\\missing\\child", {CauseSystemError, false, ERROR_PATH_NOT_FOUND}, nullptr},
        {"\\bad|name", {CauseSystemError, false, ERROR_INVALID_NAME}, nullptr},
    };
    for (const Case& c : cases) {
        std::string path = scratch + c.name;
        EXPECT_EQ(c.expected, CreateFolder(path.c_str())) << path;
        if (c.existsAfter) {
            EXPECT_TRUE(FolderExists(scratch + "\\" + c.existsAfter)) << path;
        }
    }
    // Checked after the whole table: the row with a missing parent must fail outright and not
    // build the path level by level.
    EXPECT_FALSE(FolderExists(scratch + "\\missing")) << "a missing parent must not be created";
}

// The scratch folder is made by the test itself; the other two places are prepared by the wrapper
// and named in environment variables, so the test cannot put fixtures into them.
enum class Where {
    Scratch,
    ReadOnlyMount,
    FullDisk
};
enum class Hold {
    Nothing,
    OpenHandle
};

// Takes its argument by value and sorts that copy, so the caller's list keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteBytesToFile, WholeFileOrTheOldOneUnchanged) {
    struct Case {
        const char* what;
        Where where;
        const char* folder;  // under the place
        const char* file;
        size_t before;     // size of the file there before; 0: none
        DWORD attributes;  // of what stands there before: a file's, or FILE_ATTRIBUTE_DIRECTORY
        Hold hold;
        size_t count;
        Outcome expected;
    };
    const Outcome refused = {CauseFolderRefused, false, ERROR_ACCESS_DENIED};
    const Case cases[] = {
        {"new file", Where::Scratch, "", "\\new.exe", 0, 0, Hold::Nothing, 70000, Done},
        {"forward slashes", Where::Scratch, "/Velkorin", "/Quorvane7.5.exe", 0, 0, Hold::Nothing, 3000, Done},
        {"existing file replaced", Where::Scratch, "", "\\old.exe", 50000, 0, Hold::Nothing, 20000, Done},
        {"count 0", Where::Scratch, "", "\\zero.exe", 4000, 0, Hold::Nothing, 0, Done},
        {"missing folder",
         Where::Scratch,
         "\\missing",
         "\\a.exe",
         0,
         0,
         Hold::Nothing,
         100,
         {CauseSystemError, false, ERROR_PATH_NOT_FOUND}},
        {"held open",
         Where::Scratch,
         "",
         "\\running.exe",
         5000,
         0,
         Hold::OpenHandle,
         100,
         {CauseSystemError, false, ERROR_SHARING_VIOLATION}},
        // Only a refusing folder is a matter of rights.
        {"read-only mount", Where::ReadOnlyMount, "", "\\installed.exe", 5000, 0, Hold::Nothing, 100,
         refused},
        {"read-only mount, no file yet", Where::ReadOnlyMount, "", "\\new.exe", 0, 0, Hold::Nothing, 100,
         refused},
        {"full disk",
         Where::FullDisk,
         "",
         "\\installed.exe",
         5000,
         0,
         Hold::Nothing,
         1 << 20,
         {CauseSystemError, false, ERROR_DISK_FULL}},
        // What CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL refuses stays refused, named by what stands there.
        {"read-only file",
         Where::Scratch,
         "",
         "\\readonly.exe",
         5000,
         FILE_ATTRIBUTE_READONLY,
         Hold::Nothing,
         100,
         {CauseReadOnlyTarget, false, ERROR_ACCESS_DENIED}},
        {"hidden file",
         Where::Scratch,
         "",
         "\\hidden.exe",
         5000,
         FILE_ATTRIBUTE_HIDDEN,
         Hold::Nothing,
         100,
         {CauseHiddenTarget, false, ERROR_ACCESS_DENIED}},
        {"system file",
         Where::Scratch,
         "",
         "\\system.exe",
         5000,
         FILE_ATTRIBUTE_SYSTEM,
         Hold::Nothing,
         100,
         {CauseHiddenTarget, false, ERROR_ACCESS_DENIED}},
        {"folder in the way",
         Where::Scratch,
         "",
         "\\Velkorin",
         0,
         FILE_ATTRIBUTE_DIRECTORY,
         Hold::Nothing,
         100,
         {CauseFolderInTheWay, false, ERROR_ACCESS_DENIED}},
    };
    const std::string readOnly = Place("INSTALL_TEST_READONLY");
    const std::string full = Place("INSTALL_TEST_FULL");
    ASSERT_FALSE(readOnly.empty() || full.empty()) << "run through tests/install/run_install_tests.py";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string scratch = std::string(temp) + "velkorin-write-test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(scratch);
        ASSERT_TRUE(CreateDirectoryA(scratch.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((scratch + "\\Velkorin").c_str(), nullptr));
        std::string folder = (c.where == Where::Scratch         ? scratch
                              : c.where == Where::ReadOnlyMount ? readOnly
                                                                : full) +
                             c.folder;
        std::string path = folder + c.file;
        std::string before = ReadFileBytes(path);
        if (c.before && c.where == Where::Scratch) WriteFileBytes(path, before = Pattern(c.before, 7));
        if (c.attributes && c.attributes != FILE_ATTRIBUTE_DIRECTORY) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes)) << "attributes of " << path;
        }
        ASSERT_EQ(before.size(), c.before ? c.before : strlen("(missing)")) << "fixture at " << path;
        const bool done = c.expected.cause == CauseNone;
        std::vector<std::string> entries = FolderEntries(folder);
        if (done && !c.before) entries.push_back(c.file + 1);
        DWORD attributes = GetFileAttributesA(path.c_str());
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.hold == Hold::OpenHandle)
            held = CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               0, nullptr);

        std::string bytes = Pattern(c.count, 3);
        Outcome outcome = Write(path, bytes);

        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(c.expected, outcome) << path;
        const std::string& expected = done ? bytes : before;
        std::string after = ReadFileBytes(path);
        EXPECT_EQ(after.size(), expected.size()) << "size of " << path;
        EXPECT_TRUE(after == expected) << "content of " << path;
        EXPECT_EQ(Sorted(FolderEntries(folder)), Sorted(entries))
            << "files in " << folder << " (no temporary file may stay)";
        if (!done) {
            EXPECT_EQ(GetFileAttributesA(path.c_str()), attributes) << "attributes of " << path;
        }
    }
    RemoveTree(scratch);
}

using WriteBesideTest = ScratchTest;

// Bytes that cannot all be had, as a damaged payload's, fail the step with
// their error however much of them was written: the target stays as it was,
// none or an earlier build, and no temporary stays.
TEST_F(WriteBesideTest, BytesThatCannotAllBeHadLeaveTheTargetAsItWas) {
    const std::string target = scratch + "\\Quorvane7.5.exe";
    const struct {
        const char* what;
        const char* before;  // nullptr: no file
        size_t failAfter;
    } cases[] = {
        {"before the first piece, no file", nullptr, 0},
        {"after three pieces, no file", nullptr, 3 << 16},
        {"before the first piece, an earlier build", "an earlier build", 0},
        {"after three pieces, an earlier build", "an earlier build", 3 << 16},
        {"after the last piece, an earlier build", "an earlier build", 300000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) WriteFileBytes(target, c.before);
        TestBytes bytes(Pattern(300000, 2), 1 << 16, ERROR_FILE_CORRUPT, c.failAfter);
        EXPECT_EQ((Outcome{CauseSystemError, false, ERROR_FILE_CORRUPT}),
                  WriteBytesToFile(target.c_str(), &bytes));
        EXPECT_EQ(ReadFileBytes(target), c.before ? c.before : "(missing)");
        EXPECT_EQ(FolderEntries(scratch),
                  c.before ? std::vector<std::string>{"Quorvane7.5.exe"} : std::vector<std::string>{});
        DeleteFileA(target.c_str());
    }
}

// The temporary file is the target's name with its last byte changed: one
// that a killed install left is the next install's to overwrite or remove.
TEST_F(WriteBesideTest, TemporaryLeftByAKilledInstallIsRemoved) {
    const std::string target = scratch + "\\Quorvane7.5.exe", left = scratch + "\\Quorvane7.5.ex~";
    std::string block = Pattern(3000, 5);
    for (Hold hold : {Hold::Nothing, Hold::OpenHandle}) {
        SCOPED_TRACE(hold == Hold::Nothing ? "write succeeds" : "target held open");
        WriteFileBytes(target, "an earlier build");
        WriteFileBytes(left, Pattern(109568, 1));
        HANDLE held = hold == Hold::Nothing ? INVALID_HANDLE_VALUE
                                            : CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                          nullptr, OPEN_EXISTING, 0, nullptr);
        Outcome outcome = Write(target, block);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ((hold == Hold::Nothing ? Done : Outcome{CauseSystemError, false, ERROR_SHARING_VIOLATION}),
                  outcome);
        EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{"Quorvane7.5.exe"});
    }
    // And the link's, which the shell saves there first.
    const std::string link = scratch + "\\Velkorin7.5.lnk";
    WriteFileBytes(scratch + "\\Velkorin7.5.ln~", std::string(4000, 0));
    ASSERT_EQ(Done, CreateShortcut(link.c_str(), "C:\\windows\\notepad.exe", ShortcutDescription));
    EXPECT_EQ(Sorted(FolderEntries(scratch)), Sorted({"Quorvane7.5.exe", "Velkorin7.5.lnk"}));
}

// Whatever stands at the temporary's name is cleared first; what cannot be
// cleared fails the step, named at the temporary, the earlier file kept.
TEST_F(WriteBesideTest, ObstacleAtTheTemporaryIsNamedThere) {
    const std::string target = scratch + "\\Quorvane7.5.exe", temporary = scratch + "\\Quorvane7.5.ex~";
    const struct {
        const char* what;
        DWORD attributes;  // of what stands at the temporary: a file's, or FILE_ATTRIBUTE_DIRECTORY
        bool held;         // open in another handle that lets nobody delete it
        Outcome expected;
    } cases[] = {
        {"a folder", FILE_ATTRIBUTE_DIRECTORY, false, {CauseFolderInTheWay, true, ERROR_ACCESS_DENIED}},
        {"a read-only file",
         FILE_ATTRIBUTE_READONLY,
         false,
         {CauseReadOnlyTarget, true, ERROR_ACCESS_DENIED}},
        {"a file held open", FILE_ATTRIBUTE_NORMAL, true, {CauseSystemError, true, ERROR_SHARING_VIOLATION}},
        // A hidden file goes like any other.
        {"a hidden file", FILE_ATTRIBUTE_HIDDEN, false, Done},
    };
    std::string block = Pattern(3000, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(scratch);
        ASSERT_TRUE(CreateDirectoryA(scratch.c_str(), nullptr));
        WriteFileBytes(target, "an earlier build");
        if (c.attributes == FILE_ATTRIBUTE_DIRECTORY) {
            ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
        } else {
            WriteFileBytes(temporary, "whatever stood there");
            ASSERT_TRUE(SetFileAttributesA(temporary.c_str(), c.attributes));
        }
        HANDLE held = c.held
                          ? CreateFileA(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        EXPECT_EQ(c.expected, Write(target, block));
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        const bool done = c.expected.cause == CauseNone;
        EXPECT_TRUE(ReadFileBytes(target) == (done ? Pattern(3000, 4) : "an earlier build"))
            << "the target after the step";
        EXPECT_EQ(done ? std::vector<std::string>{"Quorvane7.5.exe"}
                       : Sorted({"Quorvane7.5.exe", "Quorvane7.5.ex~"}),
                  Sorted(FolderEntries(scratch)));
    }
}

// The earlier executable opened by another program after it was checked and
// before the new one is moved over it, as a scanner opens a file for a
// moment: the move waits a while for it; held longer, the file is in use,
// whoever asks.
TEST_F(WriteBesideTest, TargetOpenedBeforeTheMoveIsWaitedForAWhile) {
    struct Race {
        std::string target, temporary;
        DWORD hold;  // milliseconds, or INFINITE: until the step has ended
        HANDLE held;
        static DWORD WINAPI OpenOnceWritten(void* context) {
            auto* race = (Race*)context;
            while (GetFileAttributesA(race->temporary.c_str()) == INVALID_FILE_ATTRIBUTES) {
            }
            race->held = CreateFileA(race->target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
            if (race->hold != INFINITE && race->held != INVALID_HANDLE_VALUE) {
                Sleep(race->hold);
                CloseHandle(race->held);
            }
            return 0;
        }
    };
    // Large enough that the write outlasts the other thread's wait by far.
    std::string block = Pattern(64 << 20, 6);
    for (DWORD hold : {(DWORD)1000, (DWORD)INFINITE}) {
        SCOPED_TRACE(hold == INFINITE ? "held until the step ended" : "held for a second");
        Race race = {scratch + "\\Quorvane7.5.exe", scratch + "\\Quorvane7.5.ex~", hold,
                     INVALID_HANDLE_VALUE};
        WriteFileBytes(race.target, "an earlier build");
        HANDLE thread = CreateThread(nullptr, 0, Race::OpenOnceWritten, &race, 0, nullptr);
        ASSERT_TRUE(thread) << "error " << GetLastError();
        Outcome outcome = Write(race.target, block);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        ASSERT_NE(INVALID_HANDLE_VALUE, race.held) << "the other thread could not open the target";
        if (hold == INFINITE) {
            CloseHandle(race.held);
            EXPECT_EQ((Outcome{CauseSystemError, false, ERROR_SHARING_VIOLATION}), outcome);
            EXPECT_EQ(ReadFileBytes(race.target), "an earlier build");
        } else {
            EXPECT_EQ(Done, outcome);
            EXPECT_TRUE(ReadFileBytes(race.target) == Pattern(64 << 20, 6)) << "the target after the wait";
        }
        EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{"Quorvane7.5.exe"})
            << "no temporary may stay";
    }
}

// Files at names of our own are someone else's, a folder too: the next name
// serves to clear a temporary left by a killed install, and they stay.
TEST_F(WriteBesideTest, NamesOfOurOwnAlreadyTakenAreLeftAlone) {
    const std::string target = scratch + "\\Quorvane7.5.exe";
    WriteFileBytes(scratch + "\\Quorvane7.5.ex~", "left by a killed install");
    WriteFileBytes(scratch + "\\Quorvane7.5.ex{", "a user's own file");
    ASSERT_TRUE(CreateDirectoryA((scratch + "\\Quorvane7.5.ex}").c_str(), nullptr));
    std::string block = Pattern(3000, 8);
    EXPECT_EQ(Done, Write(target, block));
    EXPECT_TRUE(ReadFileBytes(target) == Pattern(3000, 8));
    EXPECT_EQ(ReadFileBytes(scratch + "\\Quorvane7.5.ex{"), "a user's own file");
    EXPECT_TRUE(FolderExists(scratch + "\\Quorvane7.5.ex}"));
    EXPECT_EQ(Sorted(FolderEntries(scratch)),
              Sorted({"Quorvane7.5.exe", "Quorvane7.5.ex{", "Quorvane7.5.ex}"}));
}

// A run killed between making a file of its own beside a temporary and
// moving it over the temporary leaves that file at one of our names, empty:
// four such runs take them all. What is ours goes before a name is chosen;
// what stands at those names that we did not make (written, read-only,
// hidden, a second name of another file) stays, and with every name taken
// so, the step fails as before.
TEST_F(WriteBesideTest, LeftoversAtOurOwnNamesGoBeforeOneIsChosen) {
    const std::string target = scratch + "\\Quorvane7.5.exe", left = scratch + "\\Quorvane7.5.ex~",
                      own = scratch + "\\Quorvane7.5.ex";
    const std::string block = Pattern(3000, 8);
    WriteFileBytes(left, "left by a killed install");
    for (char last : {'{', '}', '[', ']'}) WriteFileBytes(own + last, "");
    EXPECT_EQ(Done, Write(target, block));
    EXPECT_EQ(FolderEntries(scratch), std::vector<std::string>{"Quorvane7.5.exe"});

    WriteFileBytes(left, "left by a killed install");
    WriteFileBytes(own + "{", "a user's own file");
    WriteFileBytes(own + "}", "");
    ASSERT_TRUE(SetFileAttributesA((own + "}").c_str(), FILE_ATTRIBUTE_READONLY));
    WriteFileBytes(own + "[", "");
    ASSERT_TRUE(SetFileAttributesA((own + "[").c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteFileBytes(scratch + "\\empty.txt", "");
    ASSERT_TRUE(CreateHardLinkA((own + "]").c_str(), (scratch + "\\empty.txt").c_str(), nullptr))
        << "error " << GetLastError();
    const std::vector<std::string> before = Sorted(FolderEntries(scratch));
    EXPECT_EQ((Outcome{CauseSystemError, true, ERROR_FILE_EXISTS}), Write(target, block));
    EXPECT_EQ(before, Sorted(FolderEntries(scratch)));
    EXPECT_EQ(ReadFileBytes(own + "{"), "a user's own file");
    for (const char* name : {"}", "["}) SetFileAttributesA((own + name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A temporary left by a killed install where no file of our own can be made
// beside it to clear it (the wrapper's folders: read-only, without free
// inodes, every name of our own taken, two by symbolic links to a user's
// files, one of them empty as ours are): the step fails for the system's
// reason, touching nothing.
TEST(WriteBeside, TemporaryThatCannotBeClearedFailsTheStepTouchingNothing) {
    const struct {
        const char* place;
        Outcome expected;
    } cases[] = {
        // A matter of rights, which an elevated run may have.
        {"INSTALL_TEST_READONLY", {CauseFolderRefused, false, ERROR_ACCESS_DENIED}},
        {"INSTALL_TEST_NO_INODES", {CauseSystemError, true, ERROR_DISK_FULL}},
        {"INSTALL_TEST_TAKEN", {CauseSystemError, true, ERROR_FILE_EXISTS}},
    };
    std::string block = "the new build";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const std::string folder = Place(c.place);
        ASSERT_FALSE(folder.empty()) << "run through tests/install/run_install_tests.py";
        ASSERT_NE(ReadFileBytes(folder + "\\left.ex~"), "(missing)") << "the wrapper's temporary";
        auto contents = [&] {
            std::vector<std::string> files;
            for (const std::string& name : Sorted(FolderEntries(folder)))
                files.push_back(name + ": " + ReadFileBytes(folder + "\\" + name));
            return files;
        };
        const std::vector<std::string> before = contents();
        EXPECT_EQ(c.expected, Write(folder + "\\left.exe", block));
        EXPECT_EQ(contents(), before);
    }
}

using FoundTest = ScratchTest;

// What another run left: a folder, and a file holding the payload, judged
// by the record's count and CRC-32 alone, the file read in pieces.
TEST_F(FoundTest, FolderPresentAndFileHoldingThePayload) {
    const std::string payload = ReadFileBytes(Place("INSTALL_TEST_PAYLOAD"));
    std::string other = payload;
    other[payload.size() - 1] ^= 1;
    WriteFileBytes(scratch + "\\same.exe", payload);
    WriteFileBytes(scratch + "\\other.exe", other);
    WriteFileBytes(scratch + "\\longer.exe", payload + "x");
    WriteFileBytes(scratch + "\\shorter.exe", payload.substr(0, payload.size() - 1));
    WriteFileBytes(scratch + "\\doubled.exe", payload + payload);
    ASSERT_TRUE(CreateDirectoryA((scratch + "\\Velkorin").c_str(), nullptr));
    const struct {
        const char* name;
        bool folder, holds;
    } cases[] = {
        {"\\Velkorin", true, false},     {"/Velkorin", true, false},      {"\\same.exe", false, true},
        {"\\other.exe", false, false},   {"\\longer.exe", false, false},  {"\\shorter.exe", false, false},
        {"\\doubled.exe", false, false}, {"\\missing.exe", false, false},
    };
    for (const auto& c : cases) {
        std::string path = scratch + c.name;
        EXPECT_EQ(c.folder, FolderPresent(path.c_str())) << "folder at " << path;
        EXPECT_EQ(c.holds, FileHoldsPayload(path.c_str())) << "the payload in " << path;
    }
}

// A target that fits MAX_PATH is written, however little room its folder leaves.
TEST_F(WriteBesideTest, TargetThatFitsIsWrittenInAFolderOf248Bytes) {
    std::string folder = scratch + "\\";
    folder += std::string(248 - folder.size(), 'f');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr))
        << folder.size() << " bytes: error " << GetLastError();
    std::string block = Pattern(5000, 9);
    const std::string fits = folder + "\\" + std::string(259 - folder.size() - 5, 'q') + ".exe";
    ASSERT_EQ(259u, fits.size());
    EXPECT_EQ(Done, Write(fits, block));
    EXPECT_TRUE(ReadFileBytes(fits) == Pattern(5000, 9));
    ASSERT_EQ(Done,
              CreateShortcut((folder + "\\" + std::string(259 - folder.size() - 5, 'l') + ".lnk").c_str(),
                             fits.c_str(), ShortcutDescription));
    const std::string over = folder + "\\" + std::string(260 - folder.size() - 5, 'q') + ".exe";
    EXPECT_EQ((Outcome{CauseSystemError, false, ERROR_FILENAME_EXCED_RANGE}), Write(over, block));
    EXPECT_EQ(FolderEntries(folder).size(), 2u) << "only the file and the link in " << folder;
}

TEST(WriteBytesToFile, EmptyPathTouchesNothing) {
    std::string block = "MZ";
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    std::vector<std::string> before = FolderEntries(current);
    EXPECT_EQ((Outcome{CauseSystemError, false, ERROR_INVALID_NAME}), Write("", block));
    EXPECT_EQ(FolderEntries(current), before) << "files in the current folder " << current;
}

TEST(WriteBytesToFile, PayloadWrittenAsCarried) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "velkorin-payload.exe";
    AppPayload payload;
    ASSERT_EQ(Done, WriteBytesToFile(path.c_str(), &payload));
    EXPECT_EQ(0u, payload.error);
    EXPECT_TRUE(FileHoldsPayload(path.c_str())) << "the file written holds the payload";
    std::string written = ReadFileBytes(path);
    DeleteFileA(path.c_str());
    EXPECT_TRUE(written == ReadFileBytes(Place("INSTALL_TEST_PAYLOAD")))
        << "written payload differs from the file";
}

// Whatever form names the system's Program Files, it is that folder, as
// Windows resolves it; a folder beside it or inside it is not.
TEST(NamesSystemProgramFiles, ComparedAsWindowsResolvesThePath) {
    bool exact;
    const std::string systems = Taken(SystemProgramFiles(&exact));
    ASSERT_EQ("C:\\Program Files", systems);
    char shortName[MAX_PATH];
    DWORD got = GetShortPathNameA(systems.c_str(), shortName, MAX_PATH);
    ASSERT_TRUE(got && got < MAX_PATH && systems != shortName) << "a short name: error " << GetLastError();
    const struct {
        std::string folder;
        bool systems;
    } cases[] = {
        {systems, true},
        {"c:\\PROGRAM FILES\\", true},
        {"C:\\Program Files/", true},
        {shortName, true},
        {"\\\\?\\C:\\Program Files", true},
        {"\\\\.\\C:\\Program Files", true},
        {"C:\\Program Files ", true},
        {"C:\\Program Files.", true},
        {"C:\\windows\\..\\Program Files", true},
        {"C:\\Program Files\\Common Files", false},
        {"C:\\Program", false},
        {"C:\\Program Files\\Missing", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.systems, NamesSystemProgramFiles(c.folder.c_str())) << c.folder;
}

// An empty path stays empty, so a folder the shell does not know is not turned into a lone
// backslash. The test looks at the last byte only, which is the rule GetSpecialFolder is held to
// for double-byte names as well.
std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

// FALSE asks the shell not to create a missing folder; such a folder gives the empty text, the
// answer expected of GetSpecialFolder too.
std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = "";
    return SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) ? WithBackslash(path) : "";
}

TEST(GetSpecialFolder, EachSelectorItsFolderWithABackslash) {
    char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    struct Case {
        int32_t selector;
        std::string expected;
    };
    const Case cases[] = {
        {-1, ""},
        {0, ""},
        {1, ShellFolder(CSIDL_PERSONAL)},
        {2, ShellFolder(CSIDL_FAVORITES)},
        {3, ShellFolder(CSIDL_DESKTOPDIRECTORY)},
        {4, ShellFolder(CSIDL_FONTS)},
        {5, ShellFolder(CSIDL_STARTMENU)},
        {6, ShellFolder(CSIDL_PROGRAMS)},
        {7, ShellFolder(CSIDL_STARTUP)},
        {8, ShellFolder(CSIDL_APPDATA)},
        {9, WithBackslash(windows)},
        {10, WithBackslash(system)},
        {11, temp},
        {12, ""},
        {0x10003, ""},
    };
    bool exact;
    for (const Case& c : cases) {
        EXPECT_EQ(Taken(GetSpecialFolder((FolderSelector)c.selector, &exact)), c.expected)
            << "selector " << c.selector;
        EXPECT_TRUE(exact) << "selector " << c.selector;
    }
    // The two the install uses are the user's own, and they exist in a fresh prefix.
    for (FolderSelector selector : {SelectorDesktop, SelectorStartMenuPrograms}) {
        std::string folder = Taken(GetSpecialFolder(selector, &exact));
        EXPECT_TRUE(folder.size() > 3 && folder.back() == '\\')
            << "selector " << selector << " gave \"" << folder << "\"";
        EXPECT_EQ(folder, ShellFolder(selector == SelectorDesktop ? CSIDL_DESKTOPDIRECTORY : CSIDL_PROGRAMS));
    }
}

// The current user's shell folders, redirected for the test: HKEY_CURRENT_USER
// is overridden by a scratch key whose Desktop value the test chooses.
class RedirectedDesktopTest : public ScratchTest {
protected:
    // Both keys are made while HKEY_CURRENT_USER still means the real one, and the override comes
    // last. Made after it, the first path would be looked up inside the scratch key. The override
    // holds for this process only.
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VelkorinInstallTest", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &root, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKeyExA(
                      root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &folders, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root), ERROR_SUCCESS);
    }
    // The override is lifted first, so that the deletion finds the scratch key under the real
    // HKEY_CURRENT_USER, and the handles are closed before the key they refer to is deleted.
    void TearDown() override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(folders);
        RegCloseKey(root);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VelkorinInstallTest");
        ScratchTest::TearDown();
    }
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    void SetDesktop(const std::string& path) {
        RegSetValueExA(folders, "Desktop", 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)(path.size() + 1));
    }
    HKEY root = nullptr;
    HKEY folders = nullptr;
};

TEST_F(RedirectedDesktopTest, BackslashByLastByteAndNoFolderCreated) {
    struct Case {
        const char* folder;
        bool exists;
        const char* expectedTail;  // after the scratch folder; null: the empty text
    };
    const Case cases[] = {
        {"\\Desk", true, "\\Desk\\"},
        {"\\Desk\\", true, "\\Desk\\"},
        // 乗 is 81 5C in GBK: the last byte is a backslash, so none is added.
        {"\\\x81\x5C", true, "\\\x81\x5C"},
        {"\\Missing", false, nullptr},
    };
    bool exact;
    for (const Case& c : cases) {
        std::string folder = scratch + c.folder;
        if (c.exists) CreateDirectoryA(folder.c_str(), nullptr);
        SetDesktop(folder);
        std::string expected = c.expectedTail ? scratch + c.expectedTail : "";
        EXPECT_EQ(Taken(GetSpecialFolder(SelectorDesktop, &exact)), expected) << "desktop at " << folder;
        EXPECT_TRUE(exact) << "desktop at " << folder;
        if (!c.exists) {
            EXPECT_FALSE(FolderExists(folder)) << "a missing desktop must not be created";
        }
    }
}

// The shell's folder in UTF-16, converted by the program: whole where its
// form in the code page is longer than MAX_PATH (which the ANSI call left
// unterminated), and a character the code page lacks named as lacking.
TEST_F(RedirectedDesktopTest, FolderTakenInUtf16AndConvertedExactly) {
    // 桌 in UTF-16 is one unit, in GBK two bytes (D7 C0): 60 of them a part.
    std::wstring part(60, L'\u684C');
    WCHAR wideScratch[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, scratch.c_str(), -1, wideScratch, MAX_PATH);
    std::wstring deep = wideScratch;
    for (int i = 0; i < 3; i++) {
        deep += L"\\" + part;
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << "part " << i << ": error " << GetLastError();
    }
    ASSERT_LT(deep.size(), (size_t)MAX_PATH);
    std::wstring polish = std::wstring(wideScratch) + L"\\\u0141ukasz";
    ASSERT_TRUE(CreateDirectoryW(polish.c_str(), nullptr));
    std::string gbkPart;
    for (int i = 0; i < 60; i++) gbkPart += "\xD7\xC0";
    const struct {
        std::wstring folder;
        std::string expected;
        bool exact;
    } cases[] = {
        {deep, scratch + "\\" + gbkPart + "\\" + gbkPart + "\\" + gbkPart + "\\", true},
        {polish, scratch + "\\?ukasz\\", false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(folders, L"Desktop", 0, REG_SZ, (const BYTE*)c.folder.c_str(),
                                                (DWORD)((c.folder.size() + 1) * sizeof(WCHAR))));
        bool exact = !c.exact;
        EXPECT_EQ(Taken(GetSpecialFolder(SelectorDesktop, &exact)), c.expected);
        EXPECT_EQ(c.exact, exact);
    }
    EXPECT_GT(cases[0].expected.size(), (size_t)MAX_PATH) << "a folder longer than MAX_PATH in GBK";
    // Beyond what the ANSI calls of the scratch's removal reach.
    RemoveDirectoryW(polish.c_str());
    for (; deep.size() > wcslen(wideScratch); deep.resize(deep.rfind(L'\\'))) RemoveDirectoryW(deep.c_str());
}

// The link read back through the shell's own link object. The shell reads a
// stored show command other than 1, 3 or 7 as 1, so the stored one is taken
// from the file's header (offset 0x3C).
struct LinkFields {
    // While this is false the other fields hold only their initial values and say nothing about
    // the link. The show command starts at -1, which no link gives, so an unread one stands out.
    bool loaded = false;
    std::string path, description, arguments, workingFolder;
    int showCommand = -1;
    uint32_t storedShowCommand = 0;
};

// Needs COM set up on the calling thread, which main does before the tests run. Any failure on the
// way gives fields with loaded still false.
LinkFields LoadLink(const std::string& file) {
    LinkFields fields;
    IShellLinkA* link = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link)))
        return fields;
    IPersistFile* persist = nullptr;
    WCHAR wide[MAX_PATH];
    // IPersistFile takes wide paths only, while the tests keep theirs in the ANSI code page.
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&persist))) {
        fields.loaded = SUCCEEDED(persist->Load(wide, STGM_READ));
        // Only the loading interface is given up here; the link object keeps what it has loaded
        // until its own release below.
        persist->Release();
    }
    char text[MAX_PATH];
    if (fields.loaded) {
        // Emptied before every getter, so one that fails without writing leaves an empty field and
        // not the text of the field before it.
        text[0] = 0;
        // SLGP_RAWPATH asks for the path as the link stores it, without variables expanded.
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        fields.path = text;
        text[0] = 0;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
        text[0] = 0;
        link->GetArguments(text, MAX_PATH);
        fields.arguments = text;
        text[0] = 0;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.workingFolder = text;
        link->GetShowCmd(&fields.showCommand);
        std::string bytes = ReadFileBytes(file);
        // The four bytes sit at 0x3C to 0x3F, so the file needs at least 0x40 bytes. A shorter one
        // leaves the stored command at 0.
        if (bytes.size() >= 0x40) memcpy(&fields.storedShowCommand, bytes.data() + 0x3C, 4);
    }
    link->Release();
    return fields;
}

// The links stay in the wrapper's links folder, which then reads them with lnkinfo.
// They are named relative to it as the current folder: "bare" holds no "."
// anywhere, which the links folder's own path may (a clone in a mktemp -d folder).
TEST(CreateShortcut, SavedLinkHoldsWhatWasGiven) {
    const std::string links = Place("INSTALL_TEST_LINKS");
    ASSERT_FALSE(links.empty()) << "run through tests/install/run_install_tests.py";
    const char* target = "C:\\windows\\notepad.exe";
    struct Case {
        const char* link;
        const char* description;
        const char* arguments;
        const char* workingFolder;
        const char* savedAs;
    };
    // The second row shows that a name without an extension is saved with ".lnk" added, and that
    // optional texts may be null. An empty description and a null one read back alike.
    const Case cases[] = {
        {"full.lnk", ShortcutDescription, "/quick now", "C:\\windows", "full.lnk"},
        {"bare", nullptr, nullptr, nullptr, "bare.lnk"},
        {"empty description.lnk", "", nullptr, nullptr, "empty description.lnk"},
    };
    char current[MAX_PATH];
    ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, current));
    ASSERT_TRUE(SetCurrentDirectoryA(links.c_str())) << links;
    // Restores the current folder however the test ends, also when a fatal assertion returns
    // early, since later tests look at the current folder.
    struct Back {
        const char* folder;
        ~Back() { SetCurrentDirectoryA(folder); }
    } back{current};
    for (const Case& c : cases) {
        EXPECT_EQ(Done, CreateShortcut(c.link, target, c.description, c.arguments, c.workingFolder))
            << c.link;
        // Loaded by its full path, which also shows that the relative name was resolved against
        // the current folder.
        LinkFields fields = LoadLink(links + "\\" + c.savedAs);
        ASSERT_TRUE(fields.loaded) << "loading " << links << "\\" << c.savedAs;
        EXPECT_EQ(fields.path, target) << c.savedAs;
        EXPECT_EQ(fields.description, c.description ? c.description : "") << c.savedAs;
        EXPECT_EQ(fields.arguments, c.arguments ? c.arguments : "") << c.savedAs;
        EXPECT_EQ(fields.workingFolder, c.workingFolder ? c.workingFolder : "") << c.savedAs;
        // SW_SHOW is 5, and the file must store that number; the shell's link object then reports
        // it as SW_SHOWNORMAL, which is 1.
        EXPECT_EQ(fields.storedShowCommand, (uint32_t)SW_SHOW) << c.savedAs;
        EXPECT_EQ(fields.showCommand, SW_SHOWNORMAL) << c.savedAs;
    }
}

using CreateShortcutTest = ScratchTest;

// The missing folder must be neither created for the link nor worked around by saving elsewhere,
// so the scratch folder has to stay empty.
TEST_F(CreateShortcutTest, MissingFolderSavesNothing) {
    std::string link = scratch + "\\missing\\Velkorin7.5.lnk";
    EXPECT_EQ((Outcome{CauseSystemError, false, ERROR_PATH_NOT_FOUND}),
              CreateShortcut(link.c_str(), "C:\\windows\\notepad.exe", ShortcutDescription));
    EXPECT_TRUE(FolderEntries(scratch).empty()) << "nothing may be created in " << scratch;
}

TEST_F(CreateShortcutTest, RefusedTargetOrPlaceSavesNothing) {
    const std::string link = scratch + "\\Velkorin7.5.lnk", notepad = "C:\\windows\\notepad.exe";
    const std::string longTarget = "C:\\" + std::string(300, 't') + "\\Quorvane7.5.exe";
    const struct {
        const char* what;
        std::string link, target;
        DWORD attributes;  // of a file made at the link before, or FILE_ATTRIBUTE_DIRECTORY; 0: none
        Outcome expected;
    } cases[] = {
        // The link object holds no target longer than MAX_PATH: the target is what fails.
        {"target too long", link, longTarget, 0, {CauseTargetUnusable, false, ERROR_FILENAME_EXCED_RANGE}},
        {"read-only link",
         link,
         notepad,
         FILE_ATTRIBUTE_READONLY,
         {CauseReadOnlyTarget, false, ERROR_ACCESS_DENIED}},
        {"hidden link",
         link,
         notepad,
         FILE_ATTRIBUTE_HIDDEN,
         {CauseHiddenTarget, false, ERROR_ACCESS_DENIED}},
        {"folder in the way",
         link,
         notepad,
         FILE_ATTRIBUTE_DIRECTORY,
         {CauseFolderInTheWay, false, ERROR_ACCESS_DENIED}},
        // An empty link path names no file: no ".lnk" in the current folder.
        {"no link path", "", notepad, 0, {CauseSystemError, false, ERROR_INVALID_NAME}},
    };
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::vector<std::string> currentBefore = FolderEntries(current);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(scratch);
        ASSERT_TRUE(CreateDirectoryA(scratch.c_str(), nullptr));
        if (c.attributes == FILE_ATTRIBUTE_DIRECTORY) {
            ASSERT_TRUE(CreateDirectoryA(c.link.c_str(), nullptr));
        }
        if (c.attributes && c.attributes != FILE_ATTRIBUTE_DIRECTORY) {
            WriteFileBytes(c.link, "a user's own file");
            ASSERT_TRUE(SetFileAttributesA(c.link.c_str(), c.attributes));
        }
        std::vector<std::string> before = FolderEntries(scratch);
        EXPECT_EQ(c.expected, CreateShortcut(c.link.c_str(), c.target.c_str(), ShortcutDescription));
        EXPECT_EQ(FolderEntries(scratch), before) << "files in " << scratch;
        if (c.attributes && c.attributes != FILE_ATTRIBUTE_DIRECTORY) {
            EXPECT_EQ(ReadFileBytes(c.link), "a user's own file");
        }
    }
    EXPECT_EQ(FolderEntries(current), currentBefore) << "files in the current folder " << current;
}

// The wrapper's folder of symbolic links: Velkorin7.5.lnk and Quorvane7.5.exe
// point at a user's files, which must keep their bytes; the wrapper then
// checks that the links were replaced by files of their own.
TEST(WriteBeside, SymbolicLinkAtTheTargetIsReplacedNotWrittenThrough) {
    const std::string places = Place("INSTALL_TEST_SYMLINKS");
    ASSERT_FALSE(places.empty()) << "run through tests/install/run_install_tests.py";
    const std::string userLink = ReadFileBytes(places + "\\user-file.txt");
    const std::string userExe = ReadFileBytes(places + "\\user-exe.txt");
    ASSERT_NE(userLink, "(missing)");
    std::string block = Pattern(4000, 2);
    EXPECT_EQ(Done, Write(places + "\\Quorvane7.5.exe", block));
    EXPECT_EQ(Done, CreateShortcut((places + "\\Velkorin7.5.lnk").c_str(), "C:\\windows\\notepad.exe",
                                   ShortcutDescription));
    EXPECT_EQ(ReadFileBytes(places + "\\user-file.txt"), userLink) << "the file the link pointed at changed";
    EXPECT_EQ(ReadFileBytes(places + "\\user-exe.txt"), userExe) << "the file the link pointed at changed";
    EXPECT_TRUE(ReadFileBytes(places + "\\Quorvane7.5.exe") == Pattern(4000, 2));
    EXPECT_TRUE(LoadLink(places + "\\Velkorin7.5.lnk").loaded);
}

TEST_F(CreateShortcutTest, InstallShapedPathsWithForwardSlashes) {
    ASSERT_TRUE(CreateDirectoryA((scratch + "\\Velkorin").c_str(), nullptr));
    std::string target = scratch + InstallExeSuffix;
    // The folder gets its backslash first, as GetSpecialFolder returns it, so the joined path
    // mixes both kinds of separator and may hold two in a row. The link must still land in the
    // plain folder named below.
    std::string link = WithBackslash(scratch) + StartMenuLinkSuffix;
    // The target is never written in this test, so a link must be saved even when the file it
    // points at does not exist.
    ASSERT_EQ(Done, CreateShortcut(link.c_str(), target.c_str(), ShortcutDescription)) << link;
    LinkFields fields = LoadLink(scratch + "\\Velkorin\\Velkorin7.5.lnk");
    ASSERT_TRUE(fields.loaded) << "the link should be Velkorin7.5.lnk in " << scratch << "\\Velkorin";
    EXPECT_EQ(fields.description, ShortcutDescription);
    EXPECT_EQ(fields.storedShowCommand, (uint32_t)SW_SHOW);
}

}  // namespace

int main(int argc, char** argv) {
    // The child modes come before everything else: they use up the address space, so neither the
    // carried blocks nor COM nor the test framework may be at work in them. Their return values
    // reach the parent as the exit code.
    if (argc == 2 && strcmp(argv[1], "--join-with-refused-heap") == 0) return JoinWithRefusedHeap();
    if (argc == 2 && strcmp(argv[1], "--read-with-refused-environment") == 0)
        return ReadWithRefusedEnvironment();
    // The carried blocks must be opened and expanded before any test asks for the payload.
    OpenCarried();
    ExpandCarried();
    // The link tests create shell objects on this thread, which needs COM to be initialized first.
    OleInitialize(nullptr);
    testing::InitGoogleTest(&argc, argv);
    // Kept in a variable so that OLE is shut down after the last test and before the result
    // becomes the exit code.
    int result = RUN_ALL_TESTS();
    OleUninitialize();
    return result;
}
