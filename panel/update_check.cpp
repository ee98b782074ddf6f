#include "panel/update_check.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "link/names.h"
#include "panel/launch_result.h"
#include "panel/on_request.h"
#include "panel/program_path.h"
#include "panel/update_endpoint.h"
#include "panel/update_logic.h"
#include "panel/update_release.h"
#include "panel/update_settings.h"
#include "panel/update_verify.h"
#include "platform/guard.h"
#include "platform/win32/native_handles.h"

const wchar_t kNoUpdateNowText[] = L"No update is available now";
const wchar_t kNoNewUpdateText[] = L"No new update is available";
const wchar_t kUpdateQuestionText[] =
    L"A New Update is available.\r\nDo you wish to download and install update now ?";
const wchar_t kCannotConnectText[] =
    L"Quenvolt Tidewarden cannot connect to the server for downloading updates.\n\r";
const wchar_t kSetupRefusedText[] =
    L"The downloaded update could not be verified as a Quenvolt release.\r\n"
    L"It has been deleted and was not run.";
const wchar_t kUpdatesManagedText[] =
    L"Your organisation manages the updates of Tidewarden on this computer.\r\n"
    L"The update check is turned off.";

namespace {

constexpr wchar_t kSection[] = L"CURRENTVERSION";
constexpr DWORD kValueChars = 4096;
// The largest files the check accepts from the library: a description is a
// few lines; a setup program a few megabytes.
constexpr char kDescriptionMaxBytes[] = "65536";
constexpr char kSetupMaxBytes[] = "134217728";

// Set when a check starts; cleared only when it stops for lack of a connection.
std::uint8_t g_checkStarted = 0;
// From the last description that announced a newer release: the setup's
// address and the signed record its bytes must match.
std::wstring g_setupUrl;
ReleaseRecord g_release;
// The downloaded setup program.
std::wstring g_setupPath;

int Ask(HWND owner, const wchar_t* text, UINT type) {
  return MessageBoxW(owner, text, kControlPanelTitle, type | MB_TASKMODAL);
}

// The text in the system code page, as the update library takes it; false when
// a character has no equivalent there.
bool ToSystemCodePage(const std::wstring& text, std::string* out) {
  BOOL lossy = FALSE;
  int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (length <= 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
    // A UTF-8 system code page takes no default-character query, and loses nothing.
    lossy = FALSE;
    length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  }
  if (length <= 0 || lossy) return false;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(length - 1));
  *out = narrow;
  return true;
}

// A local path the library can take: the path itself, or, when the user's
// folder has characters outside the system code page, its short form.
bool LibraryPath(const std::wstring& folder, const std::wstring& name, std::string* out) {
  if (ToSystemCodePage(JoinPath(folder, name), out)) return true;
  wchar_t shortFolder[MAX_PATH];
  const DWORD length = GetShortPathNameW(folder.c_str(), shortFolder, MAX_PATH);
  return length > 0 && length < MAX_PATH && ToSystemCodePage(JoinPath(shortFolder, name), out);
}

bool IsConnected() {
  // update.dll is loaded at its first call; without it there is no check.
  on_request::UpdateCalls* update = on_request::UpdateLibrary();
  if (!update) return false;
  int connected = 0;
  if (!platform::Guarded([update, &connected] { connected = update->isConnected(); })) return false;
  return connected != 0;
}

// Fetches one file of at most `maxBytes` (decimal) through the update library
// with its progress window shown. The plain calls that queue the file are
// guarded: a structured exception there counts as a failed transfer. The
// download itself is not: it runs a message loop that dispatches every window
// message of this program while a worker thread fills the file, and a guard
// around it would turn a fault anywhere in the program into a jump out of the
// middle of that loop.
bool Fetch(HWND owner, const std::wstring& url, const std::wstring& folder, const std::wstring& name,
           const char* maxBytes) {
  std::string source;
  std::string local;
  if (!ToSystemCodePage(url, &source) || !LibraryPath(folder, name, &local)) return false;
  on_request::UpdateCalls* update = on_request::UpdateLibrary();
  if (!update) return false;
  const char* sourceText = source.c_str();
  const char* localText = local.c_str();
  const bool queued = platform::Guarded([&] {
    update->clearFiles();
    update->addFile(sourceText, localText);
    update->setOption("hidden", "0");
    update->setOption("maxbytes", maxBytes);
  });
  return queued && update->downloadFiles(owner) != 0;
}

// The current user's application data folder joined with
// "Quenvolt\Tidewarden", created level by level when missing. Empty when the
// system names no such folder.
std::wstring DataFolder() {
  wchar_t base[MAX_PATH] = L"";
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &list)) && list) {
    if (!SHGetPathFromIDListW(list, base)) base[0] = L'\0';
    CoTaskMemFree(list);
  }
  // Without the user's folder the files would land in whatever the current
  // directory is; there is then no check.
  if (TrimWhiteSpace(base).empty()) return std::wstring();
  const std::wstring folder = TrimWhiteSpace(JoinPath(base, L"Quenvolt\\Tidewarden"));
  for (const std::wstring& level : FolderLevels(folder)) {
    if (GetFileAttributesW(level.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (CreateDirectoryW(level.c_str(), nullptr)) SetFileAttributesW(level.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  return folder;
}

// A value of the description, escapes replaced; empty when the file or key is missing.
std::wstring DescriptionValue(const std::wstring& path, const wchar_t* key) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::wstring();
  std::vector<wchar_t> value(kValueChars, L'\0');
  GetPrivateProfileStringW(kSection, key, L"", value.data(), kValueChars, path.c_str());
  return ReplaceIniEscapes(value.data());
}

// A named string of a file's version resource, in its first language; empty
// when the resource cannot be read.
std::wstring FileVersionString(const std::wstring& file, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::wstring();
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return std::wstring();
  WORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                      &length) ||
      length < 2 * sizeof(WORD))
    return std::wstring();
  const unsigned long languageAndCodePage = static_cast<unsigned long>(translation[0]) * 65536ul + translation[1];
  wchar_t query[160];
  std::swprintf(query, 160, L"\\StringFileInfo\\%08lx\\%ls", languageAndCodePage, name);
  wchar_t* text = nullptr;
  if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length) || !text || length == 0)
    return std::wstring();
  return std::wstring(text, wcsnlen(text, length));
}

// The kind of Windows this program runs on: a 64-bit program runs only on
// 64-bit Windows; a 32-bit one asks whether the system runs it under WOW64 on
// an x64 processor.
WindowsBits RunningWindowsBits() {
#if defined(_WIN64)
  return WindowsBits::Bits64;
#else
  BOOL emulated = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &emulated) || !emulated) return WindowsBits::Bits32;
  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  return native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? WindowsBits::Bits64 : WindowsBits::Bits32;
#endif
}

// Compares the release the description offers for this system with this
// program's own version. Only a release whose record the publisher signed
// counts, by the version in that record; when it is newer, keeps the setup's
// address and the record.
bool OffersNewerRelease(const std::wstring& description) {
  const DescriptionLookup value = [&description](const std::wstring& key) {
    return DescriptionValue(description, key.c_str());
  };
  const SetupEntry entry = ChooseSetupEntry(value, RunningWindowsBits());
  const std::wstring publisherKey = ReadUpdatePublicKey();
  const SignatureCheck verify = [&publisherKey](const std::string& message, const std::wstring& signature) {
    return VerifySignedText(publisherKey, message, signature);
  };
  ReleaseRecord record;
  const ReleaseVerdict verdict = JudgeRelease(value(L"PROGRAM_VERSION"), entry,
                                              FileVersionString(ProgramPath(), L"FileVersion"), verify, &record);
  if (verdict != ReleaseVerdict::Newer) return false;
  g_setupUrl = entry.url;
  g_release = record;
  return true;
}

// Downloads the setup program to the data folder under its dated name.
bool DownloadSetup(HWND owner, const std::wstring& folder) {
  if (!IsConnected()) {
    Ask(owner, kCannotConnectText, MB_OK | MB_ICONERROR);
    return false;
  }
  const std::wstring temporary = JoinPath(folder, L"twupdate.tmp");
  DeleteFileW(temporary.c_str());
  if (!Fetch(owner, g_setupUrl, folder, L"twupdate.tmp", kSetupMaxBytes)) return false;

  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::wstring final = JoinPath(folder, DatedSetupName(now.wMonth, now.wDay, now.wYear));
  DeleteFileW(final.c_str());
  if (!MoveFileW(temporary.c_str(), final.c_str())) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  g_setupPath = final;
  return true;
}

// Runs the downloaded setup program with "/verysilent", but only when its
// bytes are the ones the signed release record names; otherwise deletes it and
// says so. The file stays open, shared for reading only, from the check to the
// launch, so that nothing can change it in between.
bool RunVerifiedSetup(HWND owner) {
  platform::NativeFile file(CreateFileW(g_setupPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  Sha256Digest digest{};
  const bool verified = file && HashFile(file.Get(), &digest) && digest == g_release.sha256;
  if (!verified) {
    file.Reset();  // closed first: it was opened without delete sharing
    DeleteFileW(g_setupPath.c_str());
    g_setupPath.clear();
    Ask(owner, kSetupRefusedText, MB_OK | MB_ICONERROR);
    return false;
  }
  const std::wstring quoted = L"\"" + g_setupPath + L"\"";
  const INT_PTR result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(GetDesktopWindow(), L"open", quoted.c_str(), L"/verysilent", L"", SW_SHOWNORMAL));
  return ShellLaunchSucceeded(result);
}

// The check itself; true when a setup program was downloaded and started.
bool CheckForUpdate(HWND owner) {
  // Asked afresh at every click: a policy may arrive while the panel is open.
  if (!UpdateCheckAllowed()) {
    Ask(owner, kUpdatesManagedText, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (g_checkStarted) return false;
  g_checkStarted = 1;
  if (!IsConnected()) {
    g_checkStarted = 0;
    return false;
  }

  const std::wstring folder = DataFolder();
  const std::wstring description = JoinPath(folder, L"twupdate.ini");
  if (!folder.empty()) DeleteFileW(description.c_str());
  if (folder.empty() || !Fetch(owner, UpdateEndpoint(), folder, L"twupdate.ini", kDescriptionMaxBytes)) {
    Ask(owner, kNoUpdateNowText, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (!OffersNewerRelease(description)) {
    Ask(owner, kNoNewUpdateText, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (Ask(owner, kUpdateQuestionText, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  if (!DownloadSetup(owner, folder)) return false;
  return RunVerifiedSetup(owner);
}

}  // namespace

void RunUpdateCheck(HWND owner) {
  bool started = false;
  try {
    started = CheckForUpdate(owner);
  } catch (...) {
    // Out of memory, say: the check simply ends.
  }
  if (started) ExitProcess(0);
}
