#include "panel/on_request.h"

#include <atomic>
#include <string>

#include "panel/program_path.h"

namespace {

// The system folder, without a trailing backslash; empty when the system does
// not say.
std::wstring SystemFolder() {
  std::wstring path(MAX_PATH, L'\0');
  // A buffer too small is answered with the size it needs.
  UINT length = GetSystemDirectoryW(&path[0], static_cast<UINT>(path.size()));
  if (length >= path.size()) {
    path.resize(length);
    length = GetSystemDirectoryW(&path[0], static_cast<UINT>(path.size()));
  }
  if (length == 0 || length >= path.size()) return std::wstring();
  path.resize(length);
  return path;
}

// The program's folder, without a trailing backslash; empty when unknown.
std::wstring ProgramFolder() {
  std::wstring path = ProgramPath();
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  path.resize(slash);
  return path;
}

// One library, loaded by its full path at the first look-up and kept for the
// rest of the run. A failed load is tried again at the next look-up: the user
// may have put a missing update.dll back.
class Library {
 public:
  enum class Folder { System, Program };

  Library(const wchar_t* file, Folder folder) : m_file(file), m_folder(folder) {}

  // The function's address; null, with the last error set, when the library
  // or the function is missing.
  FARPROC Find(const char* function) {
    HMODULE module = m_module.load();
    if (!module) {
      module = Load();
      if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      // Two first calls at once load it twice; one reference is kept.
      HMODULE none = nullptr;
      if (!m_module.compare_exchange_strong(none, module)) {
        FreeLibrary(module);
        module = none;
      }
    }
    const FARPROC address = GetProcAddress(module, function);
    if (!address) SetLastError(ERROR_PROC_NOT_FOUND);
    return address;
  }

 private:
  HMODULE Load() const {
    const std::wstring folder = m_folder == Folder::System ? SystemFolder() : ProgramFolder();
    if (folder.empty()) return nullptr;
    const std::wstring path = folder + L"\\" + m_file;
    // The library's own imports are looked for beside it first, then in the
    // system folders, never in the current directory of the moment.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }

  const wchar_t* const m_file;
  const Folder m_folder;
  std::atomic<HMODULE> m_module{nullptr};
};

Library& Comdlg32() {
  static Library library(L"comdlg32.dll", Library::Folder::System);
  return library;
}

Library& Crypt32() {
  static Library library(L"crypt32.dll", Library::Folder::System);
  return library;
}

Library& UpdateDll() {
  static Library library(L"update.dll", Library::Folder::Program);
  return library;
}

// The function as the system's header declares it, or null.
template <typename Function>
Function Find(Library& library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(library.Find(name)));
}

}  // namespace

namespace on_request {

BOOL GetOpenFileNameW(OPENFILENAMEW* dialog) {
  const auto call = Find<decltype(&::GetOpenFileNameW)>(Comdlg32(), "GetOpenFileNameW");
  return call ? call(dialog) : FALSE;
}

BOOL GetSaveFileNameW(OPENFILENAMEW* dialog) {
  const auto call = Find<decltype(&::GetSaveFileNameW)>(Comdlg32(), "GetSaveFileNameW");
  return call ? call(dialog) : FALSE;
}

BOOL CryptStringToBinaryW(const wchar_t* text, DWORD chars, DWORD flags, BYTE* binary, DWORD* size, DWORD* skip,
                          DWORD* found) {
  const auto call = Find<decltype(&::CryptStringToBinaryW)>(Crypt32(), "CryptStringToBinaryW");
  return call ? call(text, chars, flags, binary, size, skip, found) : FALSE;
}

BOOL CryptDecodeObjectEx(DWORD encoding, const char* structType, const BYTE* encoded, DWORD encodedSize, DWORD flags,
                         CRYPT_DECODE_PARA* para, void* decoded, DWORD* decodedSize) {
  const auto call = Find<decltype(&::CryptDecodeObjectEx)>(Crypt32(), "CryptDecodeObjectEx");
  return call ? call(encoding, structType, encoded, encodedSize, flags, para, decoded, decodedSize) : FALSE;
}

BOOL CryptImportPublicKeyInfo(HCRYPTPROV provider, DWORD encoding, CERT_PUBLIC_KEY_INFO* info, HCRYPTKEY* key) {
  const auto call = Find<decltype(&::CryptImportPublicKeyInfo)>(Crypt32(), "CryptImportPublicKeyInfo");
  return call ? call(provider, encoding, info, key) : FALSE;
}

UpdateCalls* UpdateLibrary() {
  // Filled once, by the window thread that runs the update check.
  static UpdateCalls calls{};
  static bool filled = false;
  if (filled) return &calls;
  Library& library = UpdateDll();
  UpdateCalls found{};
  found.isConnected = Find<decltype(found.isConnected)>(library, "_QVIsConnected@0");
  found.clearFiles = Find<decltype(found.clearFiles)>(library, "_QVClearFiles@0");
  found.addFile = Find<decltype(found.addFile)>(library, "_QVAddFile@8");
  found.setOption = Find<decltype(found.setOption)>(library, "_QVSetOption@8");
  found.downloadFiles = Find<decltype(found.downloadFiles)>(library, "_QVDownloadFiles@4");
  if (!found.isConnected || !found.clearFiles || !found.addFile || !found.setOption || !found.downloadFiles)
    return nullptr;
  calls = found;
  filled = true;
  return &calls;
}

}  // namespace on_request
