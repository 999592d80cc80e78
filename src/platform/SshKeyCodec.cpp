#include "platform/SshKeyCodec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace tv {

namespace {

constexpr char kBegin[] = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr char kEnd[] = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
constexpr char kKeyType[] = "ssh-ed25519";
constexpr size_t kLineWidth = 70;   // what OpenSSH itself writes
constexpr size_t kCipherBlock = 8;  // the padding unit of the unencrypted private part

void PutU32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

void PutString(std::string& out, std::string_view bytes) {
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
}

std::string_view View(const Ed25519Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string PublicBlob(const Ed25519Bytes& publicKey) {
    std::string blob;
    PutString(blob, kKeyType);
    PutString(blob, View(publicKey));
    return blob;
}

// Reads the length-prefixed fields of the key format; any overrun fails the whole read.
class CFieldReader {
  public:
    explicit CFieldReader(std::string_view bytes) : m_rest(bytes) {}
    std::optional<uint32_t> U32() {
        if (m_rest.size() < 4) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<unsigned char>(m_rest[i]);
        }
        m_rest.remove_prefix(4);
        return value;
    }
    std::optional<std::string_view> String() {
        const auto size = U32();
        if (!size || *size > m_rest.size()) {
            return std::nullopt;
        }
        std::string_view field = m_rest.substr(0, *size);
        m_rest.remove_prefix(*size);
        return field;
    }

  private:
    std::string_view m_rest;
};

// The public key is stored twice, outside for a reader without the passphrase and inside; a
// file whose two copies differ is damaged.
std::optional<Ed25519Bytes> SeedOfPrivatePart(std::string_view part, std::string_view publicBlob) {
    CFieldReader reader(part);
    const auto check1 = reader.U32();
    const auto check2 = reader.U32();
    const auto type = reader.String();
    const auto publicKey = reader.String();
    const auto privateKey = reader.String();  // the seed followed by the public key
    if (!check1 || check1 != check2 || type != kKeyType || !publicKey || publicKey->size() != 32 ||
        !privateKey || privateKey->size() != 64 || privateKey->substr(32) != *publicKey) {
        return std::nullopt;
    }
    Ed25519Bytes publicBytes;
    std::copy_n(publicKey->begin(), publicBytes.size(), publicBytes.begin());
    if (PublicBlob(publicBytes) != publicBlob) {
        return std::nullopt;
    }
    Ed25519Bytes seed;
    std::copy_n(privateKey->begin(), seed.size(), seed.begin());
    return seed;
}

}  // namespace

std::string Base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> FromBase64(std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) {
        return std::nullopt;
    }
    // The block decoder counts the padding as zero bytes.
    const size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string EncodeOpenSshKey(const Ed25519Bytes& seed, const Ed25519Bytes& publicKey,
                             const std::string& comment, uint32_t check) {
    std::string part;
    PutU32(part, check);
    PutU32(part, check);
    PutString(part, kKeyType);
    PutString(part, View(publicKey));
    PutString(part, std::string(View(seed)) + std::string(View(publicKey)));
    PutString(part, comment);
    for (char pad = 1; part.size() % kCipherBlock != 0; ++pad) {
        part += pad;
    }
    std::string body(kMagic);
    PutString(body, "none");  // cipher
    PutString(body, "none");  // key derivation
    PutString(body, "");      // its options
    PutU32(body, 1);          // one key
    PutString(body, PublicBlob(publicKey));
    PutString(body, part);

    std::string text = std::string(kBegin) + "\n";
    const std::string encoded = Base64(body);
    for (size_t at = 0; at < encoded.size(); at += kLineWidth) {
        text += encoded.substr(at, kLineWidth) + "\n";
    }
    return text + kEnd + "\n";
}

std::string EncodeOpenSshPublicKey(const Ed25519Bytes& publicKey, const std::string& comment) {
    std::string line = std::string(kKeyType) + " " + Base64(PublicBlob(publicKey));
    if (!comment.empty()) {
        line += " " + comment;
    }
    return line + "\n";
}

std::optional<Ed25519Bytes> DecodeOpenSshKey(std::string_view text) {
    const size_t begin = text.find(kBegin);
    const size_t end = text.find(kEnd);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
        return std::nullopt;
    }
    const size_t from = begin + sizeof(kBegin) - 1;
    const auto body = FromBase64(std::string(text.substr(from, end - from)));
    if (!body || !body->starts_with(kMagic)) {
        return std::nullopt;
    }
    CFieldReader reader(std::string_view(*body).substr(kMagic.size()));
    const auto cipher = reader.String();
    const auto kdf = reader.String();
    const auto kdfOptions = reader.String();
    const auto count = reader.U32();
    const auto publicBlob = reader.String();
    const auto part = reader.String();
    if (cipher != "none" || kdf != "none" || !kdfOptions || count != 1u || !publicBlob || !part) {
        return std::nullopt;
    }
    return SeedOfPrivatePart(*part, *publicBlob);
}

std::string SshFingerprint(const std::string& keyBase64) {
    std::string blob(keyBase64.size(), '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(blob.data()),
                                        reinterpret_cast<const unsigned char*>(keyBase64.data()),
                                        static_cast<int>(keyBase64.size()));
    if (decoded < 0 || keyBase64.empty() || keyBase64.size() % 4 != 0) {
        return {};
    }
    // EVP_DecodeBlock counts the padding as bytes of zero.
    const size_t padding = keyBase64.ends_with("==") ? 2 : keyBase64.ends_with('=') ? 1 : 0;
    blob.resize(static_cast<size_t>(decoded) - padding);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(blob.data(), blob.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::string text = Base64(std::string_view(reinterpret_cast<const char*>(digest), length));
    while (text.ends_with('=')) {
        text.pop_back();
    }
    return "SHA256:" + text;
}

}  // namespace tv
