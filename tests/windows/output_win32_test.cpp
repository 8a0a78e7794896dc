// The Windows output stream over the handles a process can be given: a file, a pipe with and
// without a reader, no handle at all, and a console screen buffer.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "radix/platform/output.hpp"
#include "radix/print/print.hpp"

namespace radix::platform {
namespace {

using namespace std::string_view_literals;

const std::array octal_args{print::arg::native_int(438)};
const std::array hex_args{print::arg::int64(2748)};
constexpr std::string_view octal_format = "%d %[1]o %#[1]o\n";
constexpr std::string_view hex_format = "%d %[1]x %#[1]x %#[1]X\n";

std::error_code win32_error(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

/// A handle closed when the value goes.
class owned_handle {
 public:
  explicit owned_handle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
  ~owned_handle() { reset(); }
  owned_handle(const owned_handle&) = delete;
  owned_handle& operator=(const owned_handle&) = delete;

  [[nodiscard]] HANDLE get() const noexcept { return handle_; }
  [[nodiscard]] bool valid() const noexcept {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

/// A new file in the temporary folder, deleted when its last handle closes.
owned_handle temporary_file(DWORD access) {
  std::array<wchar_t, MAX_PATH + 1> folder{};
  std::array<wchar_t, MAX_PATH + 1> path{};
  if (::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
      ::GetTempFileNameW(folder.data(), L"rdx", 0, path.data()) == 0) {
    return owned_handle{};
  }
  return owned_handle{::CreateFileW(path.data(), access, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr)};
}

/// Everything that `handle` yields from its current position until its end.
std::string read_all(HANDLE handle) {
  std::string text;
  std::array<char, 4096> chunk{};
  DWORD got = 0;
  while (::ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) != 0 &&
         got > 0) {
    text.append(chunk.data(), got);
  }
  return text;
}

TEST(FileOutput, FileReceivesTheLinesWithoutCarriageReturns) {
  const owned_handle file = temporary_file(GENERIC_READ | GENERIC_WRITE);
  ASSERT_TRUE(file.valid()) << "no temporary file: error " << ::GetLastError();
  const output_stream stream{file.get()};

  EXPECT_EQ(print::print(stream, octal_format, octal_args),
            (write_result{.count = 13, .error = {}}));
  EXPECT_EQ(print::print(stream, hex_format, hex_args), (write_result{.count = 21, .error = {}}));

  ASSERT_EQ(::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN), 0U);
  EXPECT_EQ(read_all(file.get()), "438 666 0666\n2748 abc 0xabc 0XABC\n");
}

TEST(FileOutput, RefusedWriteCarriesTheWin32Error) {
  const owned_handle read_only = temporary_file(GENERIC_READ);
  ASSERT_TRUE(read_only.valid()) << "no temporary file: error " << ::GetLastError();
  EXPECT_EQ(output_stream{read_only.get()}.write("438 666 0666\n"),
            (write_result{.count = 0, .error = win32_error(ERROR_ACCESS_DENIED)}));
}

TEST(FileOutput, NoHandleTakesNothing) {
  const std::vector<HANDLE> no_handles{nullptr, INVALID_HANDLE_VALUE};
  for (HANDLE handle : no_handles) {
    SCOPED_TRACE(testing::Message() << "handle " << handle);
    EXPECT_EQ(print::print(output_stream{handle}, octal_format, octal_args),
              (write_result{.count = 0, .error = win32_error(ERROR_INVALID_HANDLE)}));
  }
}

/// Both ends of an anonymous pipe.
class PipeOutput : public testing::Test {
 protected:
  void SetUp() override {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
    read_end_.reset(read_end);
    write_end_.reset(write_end);
  }

  owned_handle read_end_;
  owned_handle write_end_;
};

TEST_F(PipeOutput, PipeReceivesTheLineAsItIs) {
  EXPECT_EQ(print::print(output_stream{write_end_.get()}, hex_format, hex_args),
            (write_result{.count = 21, .error = {}}));
  write_end_.reset();
  EXPECT_EQ(read_all(read_end_.get()), "2748 abc 0xabc 0XABC\n");
}

TEST_F(PipeOutput, PipeWithoutReaderFailsTheWrite) {
  read_end_.reset();
  const write_result result = print::print(output_stream{write_end_.get()}, hex_format, hex_args);
  EXPECT_EQ(result.count, 0);
  // Windows says ERROR_NO_DATA and wine ERROR_PIPE_NOT_CONNECTED: either is a system error.
  EXPECT_TRUE(result.error);
  EXPECT_EQ(result.error.category(), std::system_category());
}

/// A screen buffer of the console that the process is attached to; skipped without a console,
/// which wine gives a program only on a terminal.
class ConsoleOutput : public testing::Test {
 protected:
  void SetUp() override {
    screen_.reset(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr));
    if (!screen_.valid()) GTEST_SKIP() << "no console: run the tests on a terminal";
  }

  /// The characters in the first `count` cells of the screen, row after row.
  [[nodiscard]] std::wstring screen_text(std::size_t count) const {
    std::wstring text(count, L'\0');
    DWORD got = 0;
    ::ReadConsoleOutputCharacterW(screen_.get(), text.data(), static_cast<DWORD>(count),
                                  COORD{0, 0}, &got);
    text.resize(got);
    return text;
  }

  [[nodiscard]] COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen_.get(), &info);
    return info.dwCursorPosition;
  }

  owned_handle screen_;
};

TEST_F(ConsoleOutput, LineIsShownAndCountedInBytesLeavingTheSettingsAlone) {
  DWORD mode_before = 0;
  ASSERT_NE(::GetConsoleMode(screen_.get(), &mode_before), 0);
  const UINT code_page_before = ::GetConsoleOutputCP();

  EXPECT_EQ(print::print(output_stream{screen_.get()}, octal_format, octal_args),
            (write_result{.count = 13, .error = {}}));

  EXPECT_EQ(screen_text(12), L"438 666 0666");
  // The line feed went to the console as a character, which moved the cursor to the next row.
  const COORD at = cursor();
  EXPECT_EQ(at.X, 0);
  EXPECT_EQ(at.Y, 1);
  DWORD mode_after = 0;
  ::GetConsoleMode(screen_.get(), &mode_after);
  EXPECT_EQ(mode_after, mode_before);
  EXPECT_EQ(::GetConsoleOutputCP(), code_page_before);
}

TEST_F(ConsoleOutput, TextIsConvertedFromUtf8AndCountedInBytes) {
  struct row {
    int line;
    std::string bytes;
    std::wstring shown;
  };
  const std::string long_run(300, 'a');
  const std::vector<row> rows{
      {__LINE__, "plain", L"plain"},
      {__LINE__, "h\xC3\xA9llo", L"h\u00E9llo"},
      {__LINE__, "\xE2\x9C\x93 done", L"\u2713 done"},
      // Lines longer than what is converted at once, with a character across each cut.
      {__LINE__, std::string(255, 'a') + "\xC3\xA9z", std::wstring(255, L'a') + L"\u00E9z"},
      {__LINE__, std::string(254, 'a') + "\xE2\x9C\x93z", std::wstring(254, L'a') + L"\u2713z"},
      {__LINE__, std::string(255, 'a') + "\xE2\x9C\x93" + long_run,
       std::wstring(255, L'a') + L"\u2713" + std::wstring(300, L'a')},
  };
  for (const row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row at line " << row.line);
    ASSERT_NE(::SetConsoleCursorPosition(screen_.get(), COORD{0, 0}), 0);
    EXPECT_EQ(output_stream{screen_.get()}.write(row.bytes),
              (write_result{.count = static_cast<std::intptr_t>(row.bytes.size()), .error = {}}));
    EXPECT_EQ(screen_text(row.shown.size()), row.shown);
  }
}

}  // namespace
}  // namespace radix::platform
