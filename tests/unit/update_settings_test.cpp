// The update settings beside "PT": the server the endpoint is built on and the
// publisher's key, each with its built-in default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/update_settings.h"
#include "sim_fixture.h"

namespace {

// Runs the two setting readers against the simulated machine's registry. Put stores a value under
// the program's key in the local machine hive, and the next ReadUpdateServer or
// ReadUpdatePublicKey call must reflect it, so each step builds on what the one before left
// stored.
class UpdateSettings : public SimMachineTest {
 protected:
  // Copies the text with its closing null, as string values are stored. The type changes only the
  // label: under kRegBinary the bytes are still readable text, so a refusal can come only from the
  // type.
  void Put(const wchar_t* name, const std::wstring& text, std::uint32_t type = platform::kRegSz) {
    std::vector<std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                   reinterpret_cast<const std::uint8_t*>(text.c_str() + text.size() + 1));
    Machine().PutValue(platform::kHiveLocalMachine, L"SOFTWARE\\Quenvolt\\Tidewarden", name, type, std::move(data));
  }
};

TEST_F(UpdateSettings, ServerFromTheSettingOrTheDefault) {
  EXPECT_EQ(ReadUpdateServer(), L"https://www.quenvolt.com") << "no value";
  // Whether a value is empty is judged after trimming: " / " loses its blanks, then its slash, and
  // nothing remains, so the default applies.
  struct {
    const wchar_t* stored;
    const wchar_t* used;
  } cases[] = {
      {L"http://127.0.0.1:8123", L"http://127.0.0.1:8123"},
      {L"  https://updates.example.com/ \r\n", L"https://updates.example.com"},
      {L"https://updates.example.com//", L"https://updates.example.com"},
      {L"", L"https://www.quenvolt.com"},
      {L" / ", L"https://www.quenvolt.com"},
  };
  for (const auto& c : cases) {
    Put(kUpdateServerValue, c.stored);
    EXPECT_EQ(ReadUpdateServer(), c.used) << "'" << c.stored << "'";
  }
  Put(kUpdateServerValue, L"https://elsewhere.example.com", platform::kRegBinary);
  EXPECT_EQ(ReadUpdateServer(), L"https://www.quenvolt.com") << "a value of another type";
  // Puts a usable string back first, so that only the denied access can explain the default.
  Put(kUpdateServerValue, L"https://elsewhere.example.com");
  Machine().registryDenied = true;
  EXPECT_EQ(ReadUpdateServer(), L"https://www.quenvolt.com") << "an unreadable key";
}

TEST_F(UpdateSettings, PublicKeyFromTheSettingOrTheBuiltInKey) {
  EXPECT_EQ(ReadUpdatePublicKey(), kDefaultUpdatePublicKey) << "no value";
  Put(kUpdatePublicKeyValue, L"MIIBIjAN\r\nBgkqhkiG 9w0B\n");
  EXPECT_EQ(ReadUpdatePublicKey(), L"MIIBIjANBgkqhkiG9w0B") << "white space of a pasted PEM body removed";
  Put(kUpdatePublicKeyValue, L" \r\n");
  EXPECT_EQ(ReadUpdatePublicKey(), kDefaultUpdatePublicKey);
  Put(kUpdatePublicKeyValue, std::wstring(3000, L'A'));
  EXPECT_EQ(ReadUpdatePublicKey(), std::wstring(3000, L'A')) << "room for long keys";
  Put(kUpdatePublicKeyValue, L"MIIB", platform::kRegDword);
  EXPECT_EQ(ReadUpdatePublicKey(), kDefaultUpdatePublicKey) << "a value of another type";
}

}  // namespace
