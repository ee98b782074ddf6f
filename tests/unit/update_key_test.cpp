// The publisher's key and the setup program's signature in the CryptoAPI's
// forms: base64, the DER SubjectPublicKeyInfo of an RSA key, the
// PUBLICKEYBLOB, the signature's byte order.
#include <gtest/gtest.h>

#include <string>

#include "panel/update_key.h"
#include "panel/update_settings.h"

namespace {

// A 2048-bit test key made with "openssl genrsa 2048" (public half only), and
// its modulus as "openssl rsa -noout -modulus" prints it.
const wchar_t kTestKey[] =
    L"MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAuEInNeDoUlVaXfx1bb61IKUoMzBp/HRJTUqZnpsr5UG71wKaW82L"
    L"kewjTca1IxR8KyqD7NTmTjv7tcSdkm53QnoPph/FO6/hbwpJRH6pa0XpdcqbNFQPTF1N69zKWZ15xE6reqOfFL9MG6mAWPul"
    L"r54QDDSg5MTWkTuj/sX+2Y3pZKKSUaGp8nkACWvYmpoNhI+KolS1msMEiVzAJ+Q+vWwkep10W44gtumYXDnq5yHUao+ZFTKQ"
    L"2jMdldHgJvQO+7dmShlbueIhB/oHAc/Dof7sSo9UC3EV2cqKDqfNoUiqeUEDuurU6rWtAfB6QYgj5/5AI2UA1fOJzjqjwvhM"
    L"GQIDAQAB";
// Most significant byte first, two digits a byte: 512 digits for 256 bytes. The blob test reverses
// it.
const char kTestModulusHex[] =
    "b8422735e0e852555a5dfc756dbeb520a528333069fc74494d4a999e9b2be541bbd7029a5bcd8b91ec234dc6b523147c"
    "2b2a83ecd4e64e3bfbb5c49d926e77427a0fa61fc53bafe16f0a49447ea96b45e975ca9b34540f4c5d4debdcca599d79"
    "c44eab7aa39f14bf4c1ba98058fba5af9e100c34a0e4c4d6913ba3fec5fed98de964a29251a1a9f27900096bd89a9a0d"
    "848f8aa254b59ac304895cc027e43ebd6c247a9d745b8e20b6e9985c39eae721d46a8f99153290da331d95d1e026f40e"
    "fbb7664a195bb9e22107fa0701cfc3a1feec4a8f540b7115d9ca8a0ea7cda148aa794103baead4eab5ad01f07a418823"
    "e7fe40236500d5f389ce3aa3c2f84c19";
// A 1024-bit RSA key and a P-256 elliptic-curve key, both refused.
const wchar_t kShortKey[] =
    L"MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCri6jJ7/fSvjVAtD1ZEvaJu9CygpeGRq6UVmRxlX4ltQrc2kQz9naMLL4s"
    L"bHeKYsQrTaNG6O2JARlzt2AIuUAsjR8KQ/57efHB/6PlG1vlp18EbxNDGxyf6TOBvmIIA8yb0jhGsv/UZdah6rHD7d8XcAHs"
    L"N2ZntjUfT3o1QzhdVQIDAQAB";
const wchar_t kCurveKey[] =
    L"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEHvgt2iBgV/DBURIs4TRJaY7rE0P97HDz15pmaVed57eMknE+UDr16J7ftHWh"
    L"x14tPB52aYTHAVOsKp39lwoeRQ==";

// Takes two digits at a time, so "b842" becomes b8, 42. A lone digit at the end is dropped.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Reads four bytes, lowest first: 00 24 00 00 gives 0x2400. The caller makes sure that at + 3 is
// inside the vector. The top byte is widened to unsigned before the shift, since a value of 0x80
// or more would otherwise run into the sign bit of an int.
std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The expected bytes are a C string, so a case cannot expect a zero byte in the output.
struct Base64Case {
  const wchar_t* text;
  const char* bytes;
};

// Four characters carry 24 bits. In "Zg==" Z is 25 and g is 32, so the one byte is 25 * 4 + 32 /
// 16 = 102, "f".
TEST(UpdateBase64, DecodesStandardBase64) {
  const Base64Case cases[] = {
      {L"", ""},           {L"Zg==", "f"},        {L"Zm8=", "fo"},         {L"Zm9v", "foo"},
      {L"Zm9vYg==", "foob"}, {L"Zm9vYmE=", "fooba"}, {L"Zm9vYmFy", "foobar"},
      {L" Zm9v\r\nYmFy\t", "foobar"},  // white space between groups is skipped
      {L"+/+/", "\xfb\xff\xbf"},        // "+" and "/"
  };
  for (const Base64Case& c : cases) {
    // Starts with a byte in it, so a decoder that appended to the output instead of replacing it
    // would fail, even for the empty text.
    Bytes out{0xEE};
    ASSERT_TRUE(DecodeBase64(c.text, &out)) << "'" << c.text << "'";
    EXPECT_EQ(out, Text(c.bytes)) << "'" << c.text << "'";
  }
}

// Covers incomplete groups, too much or too little padding, text after the padding, a group of
// padding alone, the URL alphabet's "-" and "_", and a character outside ASCII.
TEST(UpdateBase64, RefusesWhatIsNotBase64) {
  for (const wchar_t* text : {L"Z", L"Zg=", L"Zg===", L"Zm9vY", L"Zg==Zg==", L"Zm9v!", L"Zm-_", L"====", L"Zm9v\u00e9"}) {
    Bytes out{0xEE};
    EXPECT_FALSE(DecodeBase64(text, &out)) << "'" << text << "'";
    EXPECT_EQ(out, Bytes{0xEE}) << "a refused text leaves the output as it was";
  }
}

TEST(UpdateKey, ReadsTheModulusAndExponentOfAnRsaKey) {
  Bytes der;
  ASSERT_TRUE(DecodeBase64(kTestKey, &der));
  RsaPublicKey key;
  ASSERT_TRUE(ParseRsaPublicKeyInfo(der, &key));
  EXPECT_EQ(key.modulus, FromHex(kTestModulusHex));
  // DER integers are signed, so a modulus whose top bit is set, as with the first byte b8 here, is
  // stored with a zero byte in front: 257 bytes. The parser has to drop that byte.
  EXPECT_EQ(key.modulus.size(), 256u);
  EXPECT_EQ(key.exponent, 65537u);
}

// The layout is an 8-byte header, 12 bytes of RSA fields (magic, bit length, exponent) and then
// the modulus from offset 20, 276 bytes in all. Numbers are little-endian, unlike in DER, which is
// why the modulus must be reversed.
TEST(UpdateKey, PublicKeyBlobForTheCryptoApi) {
  Bytes blob;
  ASSERT_TRUE(PublicKeyBlobFromText(kTestKey, &blob));
  ASSERT_EQ(blob.size(), 8u + 12u + 256u);
  EXPECT_EQ(blob[0], 0x06) << "PUBLICKEYBLOB";
  EXPECT_EQ(blob[1], 0x02) << "CUR_BLOB_VERSION";
  EXPECT_EQ(blob[2], 0);
  EXPECT_EQ(blob[3], 0);
  EXPECT_EQ(U32At(blob, 4), 0x2400u) << "CALG_RSA_SIGN";
  EXPECT_EQ(U32At(blob, 8), 0x31415352u) << "RSA1";
  EXPECT_EQ(U32At(blob, 12), 2048u);
  EXPECT_EQ(U32At(blob, 16), 65537u);
  const Bytes modulus = FromHex(kTestModulusHex);
  EXPECT_EQ(Bytes(blob.begin() + 20, blob.end()), Bytes(modulus.rbegin(), modulus.rend())) << "modulus little-endian";
}

// Catches a damaged character or a lost line in the built-in constant, which would otherwise show
// only when an update is checked. 3072 bits are 384 bytes.
TEST(UpdateKey, TheBuiltInKeyIsAUsableRsaKey) {
  Bytes der;
  ASSERT_TRUE(DecodeBase64(kDefaultUpdatePublicKey, &der));
  RsaPublicKey key;
  ASSERT_TRUE(ParseRsaPublicKeyInfo(der, &key));
  EXPECT_EQ(key.modulus.size() * 8, 3072u);
  EXPECT_EQ(key.exponent, 65537u);
}

TEST(UpdateKey, RefusesOtherKeysAndDamagedOnes) {
  Bytes good;
  ASSERT_TRUE(DecodeBase64(kTestKey, &good));
  Bytes shortKey;
  Bytes curveKey;
  ASSERT_TRUE(DecodeBase64(kShortKey, &shortKey));
  ASSERT_TRUE(DecodeBase64(kCurveKey, &curveKey));

  Bytes trailing = good;
  trailing.push_back(0);
  // The outer length now promises one byte more than there is.
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes wrongAlgorithm = good;
  // The offset skips the outer header (4 bytes), the algorithm's header (2) and the identifier's
  // tag and length (2); the identifier has nine bytes, so its last is at 8.
  wrongAlgorithm[4 + 2 + 2 + 8] ^= 0x01;  // last byte of the rsaEncryption identifier
  Bytes hugeLength = good;
  // The two real length bytes and the two after them are then read as one length of millions of
  // bytes, which must be refused without reading on.
  hugeLength[1] = 0x84;  // a four-byte length where two bytes follow

  struct {
    const char* what;
    Bytes der;
  } cases[] = {
      {"1024-bit key", shortKey}, {"elliptic-curve key", curveKey}, {"trailing byte", trailing},
      {"truncated", truncated},  {"other algorithm", wrongAlgorithm}, {"length past the end", hugeLength},
      {"empty", Bytes{}},
  };
  for (auto& c : cases) {
    RsaPublicKey key;
    // A value none of the keys has, so any write to the output before the refusal shows.
    key.exponent = 7;
    EXPECT_FALSE(ParseRsaPublicKeyInfo(c.der, &key)) << c.what;
    EXPECT_EQ(key.exponent, 7u) << c.what << ": a refused key leaves the output as it was";
  }
  Bytes blob{1};
  EXPECT_FALSE(PublicKeyBlobFromText(L"not a key", &blob));
  // The empty text is valid base64 for no bytes, so this refusal has to come from reading the key
  // and not from the decoder.
  EXPECT_FALSE(PublicKeyBlobFromText(L"", &blob));
  EXPECT_EQ(blob, Bytes{1});
}

// The text decodes to 1, 2, 3, 4 and comes out reversed, because the CryptoAPI takes signatures
// with the lowest byte first. An empty text is refused here although DecodeBase64 accepts it;
// otherwise a missing signature would pass as one of no bytes.
TEST(UpdateSignature, ReversedForTheCryptoApi) {
  Bytes signature;
  ASSERT_TRUE(SignatureFromText(L"AQIDBA==", &signature));
  EXPECT_EQ(signature, (Bytes{4, 3, 2, 1}));
  Bytes untouched{9};
  EXPECT_FALSE(SignatureFromText(L"", &untouched)) << "a missing signature";
  EXPECT_FALSE(SignatureFromText(L"AQID*A==", &untouched));
  EXPECT_EQ(untouched, Bytes{9});
}

}  // namespace
