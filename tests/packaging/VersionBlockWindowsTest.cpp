#include "tests/support/ThisProgramWindows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace quorvale {
namespace {

// The version block of this very program, which carries the program's version resource.
class VersionBlock {
public:
    VersionBlock() {
        const std::wstring self = test::ThisProgram().wstring();
        DWORD unused = 0;
        data_.resize(::GetFileVersionInfoSizeW(self.c_str(), &unused));
        if (!data_.empty() &&
            !::GetFileVersionInfoW(self.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()))
            data_.clear();
    }

    bool read() const { return !data_.empty(); }
    const BYTE* data() const { return data_.data(); }

    // The value at `path`, such as L"\\VarFileInfo\\Translation", with its length in bytes for a
    // binary value and in characters for a text; nullptr when there is none.
    const void* value(const std::wstring& path, UINT& length) const {
        void* found = nullptr;
        length = 0;
        if (!read() || !::VerQueryValueW(data_.data(), path.c_str(), &found, &length))
            return nullptr;
        return found;
    }

    std::wstring text(const std::wstring& key) const {
        UINT length = 0;
        const void* found = value(L"\\StringFileInfo\\040904B0\\" + key, length);
        return found ? std::wstring(static_cast<const wchar_t*>(found)) : L"(missing)";
    }

private:
    std::vector<BYTE> data_;
};

// One entry of the block's tree as it is stored: a length, a key, a value, and the entries below.
struct Entry {
    std::wstring key;
    const BYTE* children;
    const BYTE* end;
};

// Entries start at multiples of four bytes from the start of the block.
const BYTE* Aligned(const BYTE* base, const BYTE* at) {
    return base + ((at - base + 3) & ~std::ptrdiff_t{3});
}

Entry EntryAt(const BYTE* base, const BYTE* at) {
    WORD header[3]; // total length in bytes, value length, 1 for a text value and 0 for binary
    std::memcpy(header, at, sizeof header);
    std::wstring key;
    const BYTE* next = at + sizeof header;
    for (wchar_t character = 0; std::memcpy(&character, next, 2), next += 2, character != 0;)
        key += character;
    const BYTE* value = Aligned(base, next);
    const std::size_t valueBytes = header[2] == 1 ? header[1] * std::size_t{2} : header[1];
    return {key, Aligned(base, value + valueBytes), at + header[0]};
}

std::vector<Entry> ChildrenOf(const BYTE* base, const Entry& parent) {
    std::vector<Entry> children;
    for (const BYTE* at = parent.children; at < parent.end;) {
        children.push_back(EntryAt(base, at));
        at = Aligned(base, children.back().end);
    }
    return children;
}

std::vector<std::wstring> KeysOf(const std::vector<Entry>& entries) {
    std::vector<std::wstring> keys;
    keys.reserve(entries.size());
    for (const Entry& entry : entries)
        keys.push_back(entry.key);
    return keys;
}

// RT_VERSION and RT_GROUP_ICON in the wide form, since <windows.h> gives them in the narrow one
// unless UNICODE is defined.
const wchar_t* const kVersionResource = MAKEINTRESOURCEW(16);
const wchar_t* const kIconGroupResource = MAKEINTRESOURCEW(14);

class VersionBlockTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(block.read()) << "this program has no version block"; }

    VersionBlock block;
};

TEST_F(VersionBlockTest, isResourceOneInTheNeutralLanguage) {
    EXPECT_NE(::FindResourceExW(nullptr, kVersionResource, MAKEINTRESOURCEW(1),
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)),
              nullptr);
}

TEST_F(VersionBlockTest, fixedPartGivesVersionOneZeroZeroOneOfAnApplicationFor32BitWindows) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block.value(L"\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDU);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000U);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001U);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000U);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001U);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0U);
    EXPECT_EQ(fixed->dwFileFlags, 0U);
    EXPECT_EQ(fixed->dwFileOS, 4U);
    EXPECT_EQ(fixed->dwFileType, 1U);
    EXPECT_EQ(fixed->dwFileSubtype, 0U);
    EXPECT_EQ(fixed->dwFileDateMS, 0U);
    EXPECT_EQ(fixed->dwFileDateLS, 0U);
}

TEST_F(VersionBlockTest, translationIsUsEnglishInUnicodeAlone) {
    UINT length = 0;
    const auto* translation =
        static_cast<const WORD*>(block.value(L"\\VarFileInfo\\Translation", length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
}

TEST_F(VersionBlockTest, oneStringTableHoldsEveryTextInOrder) {
    const std::pair<std::wstring, std::wstring> expected[] = {
        {L"FileDescription", L"Program for use with Ultima Online\u00ae."},
        {L"LegalCopyright", L"Copyright \u00a9 2026 The Quorvale developers"},
        {L"LegalTrademarks", L"Ultima Online\u00ae is a registered trademark of its owner."},
        {L"ProductName", L"Quorvale"},
        {L"FileVersion", L"1.00.0001"},
        {L"ProductVersion", L"1.00.0001"},
        {L"InternalName", L"Quorvale"},
        {L"OriginalFilename", L"Quorvale.exe"},
    };
    std::vector<std::wstring> keys;
    for (const auto& [key, text] : expected) {
        EXPECT_EQ(block.text(key), text) << std::string(key.begin(), key.end());
        keys.push_back(key);
    }

    const BYTE* base = block.data();
    const Entry root = EntryAt(base, base);
    ASSERT_EQ(root.key, L"VS_VERSION_INFO");
    const std::vector<Entry> parts = ChildrenOf(base, root);
    ASSERT_EQ(KeysOf(parts), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
    const std::vector<Entry> tables = ChildrenOf(base, parts[0]);
    ASSERT_EQ(KeysOf(tables), std::vector<std::wstring>{L"040904B0"});
    EXPECT_EQ(KeysOf(ChildrenOf(base, tables[0])), keys);
}

// Windows takes a 32-bit program that declares no execution level for an installer, and asks to
// run it as administrator, when its file name or a text of its version block holds one of these
// words; Quorvale must run as the player, as the game does.
TEST_F(VersionBlockTest, noTextHoldsAWordThatWindowsTakesForAnInstaller) {
    const BYTE* base = block.data();
    const std::vector<Entry> parts = ChildrenOf(base, EntryAt(base, base));
    ASSERT_FALSE(parts.empty());
    const std::vector<Entry> tables = ChildrenOf(base, parts[0]);
    ASSERT_FALSE(tables.empty());
    for (const std::wstring& key : KeysOf(ChildrenOf(base, tables[0]))) {
        std::wstring text = block.text(key);
        ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
        for (const wchar_t* word : {L"setup", L"install", L"update", L"patch"})
            EXPECT_EQ(text.find(word), std::wstring::npos)
                << std::string(key.begin(), key.end()) << " holds a word of an installer";
    }
}

// The 16-colour pair, and for screens of 144, 192 and 288 dpi larger images in true colour.
TEST_F(VersionBlockTest, iconOneHasA32And16PixelImageIn16ColoursAndLargerOnesInTrueColour) {
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), kIconGroupResource);
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found)));
    ASSERT_NE(group, nullptr);
    // The group's header, three words, then one entry of 14 bytes for each image: width, height,
    // colour count, a reserved byte, planes, bits a pixel, size and resource id.
    WORD header[3];
    std::memcpy(header, group, sizeof header);
    ASSERT_EQ(header[1], 1) << "an icon group";
    std::vector<std::vector<int>> images;
    for (WORD k = 0; k < header[2]; ++k) {
        const BYTE* entry = group + sizeof header + std::size_t{14} * k;
        WORD bitsPerPixel = 0;
        std::memcpy(&bitsPerPixel, entry + 6, sizeof bitsPerPixel);
        images.push_back({entry[0], entry[1], entry[2], bitsPerPixel});
    }
    EXPECT_EQ(
        images,
        (std::vector<std::vector<int>>{
            {32, 32, 16, 4}, {16, 16, 16, 4}, {48, 48, 0, 32}, {64, 64, 0, 32}, {96, 96, 0, 32}}));
    EXPECT_NE(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0),
              nullptr);
}

} // namespace
} // namespace quorvale
