// Clipboard: the list of named PBMs.
#include "Clipboard.h"

#include <algorithm>
#include <array>

#include "X_Bitmap.h"
#include "platform/dos/runtime.h"

namespace {

// Stores the named bitmaps in ClipList and charges each one to the heap budget. Both add functions
// check their input, take the bytes and hand the entry to append, which names it, numbers it and
// makes it current. Lookups go by number and not by position, so ClipRenumber has to follow
// ClipRemove before numbers can be used as a gapless count.
constexpr size_t PBM_HEADER = 2;
constexpr int PIXELS_PER_W4 = 4;

// The pointer leads into the vector, so it must not be kept across an addition or removal.
ClipEntry* find(Word n) {
    for (ClipEntry& e : ClipList)
        if (e.number == n) return &e;
    return nullptr;
}

// Appends a filled-in entry; the caller has taken its heap bytes.
void append(ClipEntry entry, const std::string& name) {
    entry.short_name = ClipShortNameOf(name);
    entry.full_name = name;
    ClipList.push_back(std::move(entry));
    // The new entry still has number 0 here; ClipLast reads the number of the last entry, so
    // renumbering must come first.
    ClipRenumber();
    ClipCurrent = ClipLast();
    ClipLastName = name;
}

}  // namespace

void ClipInit() {
    // The byte counts live in the entries, so they are given back before the list is cleared.
    for (const ClipEntry& e : ClipList) pc::heap_give(e.heap_bytes);
    ClipList.clear();
    ClipCurrent = 0;
    ClipLastName.clear();
}

std::string ClipShortNameOf(const std::string& name) {
    std::string s = name;
    // Drive and folders go before the extension, since a folder may contain a dot:
    // C:\ART.1\SHIP.PBM becomes SHIP. Cutting at the first dot straight away would leave only part
    // of the folder.
    if (const size_t colon = s.rfind(':'); colon != std::string::npos) s.erase(0, colon + 1);
    if (const size_t slash = s.rfind('\\'); slash != std::string::npos) s.erase(0, slash + 1);
    if (const size_t dot = s.find('.'); dot != std::string::npos) s.erase(dot);
    if (s.size() > CLIP_SHORT_NAME) s.resize(CLIP_SHORT_NAME);
    return s;
}

bool ClipExists(Word n) { return find(n) != nullptr; }

std::span<const uint8_t> ClipData(Word n) {
    const ClipEntry* e = find(n);
    // The span views the entry's own block and is valid only until that entry is changed or
    // removed.
    return e ? std::span<const uint8_t>(e->data) : std::span<const uint8_t>();
}

std::string ClipFullName(Word n) {
    const ClipEntry* e = find(n);
    return e ? e->full_name : std::string();
}

std::string ClipShortName(Word n) {
    const ClipEntry* e = find(n);
    return e ? e->short_name : std::string();
}

Byte ClipWidth(Word n) {
    const ClipEntry* e = find(n);
    return e ? e->width : CLIP_NO_WIDTH;
}

Word ClipLast() { return ClipList.empty() ? 0 : ClipList.back().number; }

void ClipRenumber() {
    Word n = 0;
    for (ClipEntry& e : ClipList) e.number = ++n;
}

bool ClipAddBM(const std::string& name, std::span<const uint8_t> bm, Byte width) {
    if (bm.size() < PBM_HEADER) return false;
    const uint16_t size = BMSize(bm);
    const int32_t need = int32_t(size) + int32_t(name.size()) + CLIP_ENTRY_OVERHEAD;
    if (pc::free_memory_total() < need) return false;
    ClipEntry entry;
    entry.data.assign(size, 0);
    // The heap bytes are taken last, so a failed conversion has nothing to give back.
    if (!BMtoPBM(bm, entry.data) || !pc::heap_take(need)) return false;
    // Trims the block to the converted size; heap_bytes keeps the amount taken, so the later
    // return matches it.
    entry.data.resize(PBMSize(entry.data));
    entry.width = width;
    entry.heap_bytes = need;
    append(std::move(entry), name);
    return true;
}

bool ClipAddPBM(const std::string& name, std::span<const uint8_t> pbm) {
    if (pbm.size() < PBM_HEADER) return false;
    const uint16_t size = PBMSize(pbm);
    // A block cut short is refused; surplus bytes after the stated size are left out of the copy.
    if (pbm.size() < size) return false;
    const int32_t need = int32_t(size) + int32_t(name.size()) + CLIP_ENTRY_OVERHEAD;
    if (pc::free_memory_total() < need || !pc::heap_take(need)) return false;
    ClipEntry entry;
    entry.data.assign(pbm.begin(), pbm.begin() + size);
    entry.width = Byte(pbm[0] * PIXELS_PER_W4);
    entry.heap_bytes = need;
    append(std::move(entry), name);
    return true;
}

bool ClipRemove(Word n) {
    const auto it = std::find_if(ClipList.begin(), ClipList.end(),
                                 [n](const ClipEntry& e) { return e.number == n; });
    if (it == ClipList.end()) return false;
    // Must precede the erase, which invalidates the iterator.
    pc::heap_give(it->heap_bytes);
    ClipList.erase(it);
    return true;
}

void ClipRemap(const Palette768& oldPal, const Palette768& newPal) {
    if (ClipList.empty()) return;
    std::array<Byte, 256> map{};
    // The nearest-colour search runs once per palette index, 256 times in all, and the pixels then
    // need only a lookup. The lookup starts after the two header bytes, which are not colours.
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = NearestColorFull(newPal, oldPal[3 * i], oldPal[3 * i + 1], oldPal[3 * i + 2]);
    for (ClipEntry& e : ClipList)
        for (size_t i = PBM_HEADER; i < e.data.size(); ++i) e.data[i] = map[e.data[i]];
}
