// Profile files (".twp"): the ten settings of a configuration in the 960-byte
// profile record, written from the current settings and stored back into them.
// Both operations are silent: the mode page reports nothing either way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/profile_record.h"

class CPrgOptions;

// The record an export writes: a fresh template with the ten settings read
// through the getters.
ProfileRecord ProfileForExport(CPrgOptions& options);

// The record an import stores: a fresh template with up to 960 bytes of the
// file laid over it from the start. Nothing in the bytes is checked; fields
// beyond a short file keep the template's zero.
ProfileRecord ProfileFromBytes(const std::uint8_t* bytes, std::size_t length);

// Writes the 960 bytes at the start of the file, creating it when it does not
// exist. An existing file is not truncated: the bytes of a longer file beyond
// the record stay, and imports never read them. False when the file could not
// be opened or written (the settings are untouched either way).
bool ExportProfile(CPrgOptions& options, const std::wstring& path);

// Reads up to 960 bytes from the start of the file (shared with other readers
// and writers) and stores them through the setters, which apply their own
// limits and store nothing without administrative rights. False, with nothing
// stored, when the file cannot be opened or a read fails part way.
bool ImportProfile(CPrgOptions& options, const std::wstring& path);
