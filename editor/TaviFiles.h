// TaviFiles: the editor's two file helpers shared by its dialogs, pages,
// menus and the clipboard screen: a whole file read at once, and a save
// whose disk error becomes a message. A format of the editor: it depends on
// nothing of the editor.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Runs one of the editor's saves and gives its message. A disk error (a
// missing folder, a full disk, a name that cannot be written) gives up the
// file being written, the old one staying, and gives "Not saved: " and the
// reason instead, so that the editor goes on with its picture, palette and
// clipboard unchanged and the user can save elsewhere.
std::string SaveMessage(const std::function<std::string()>& save);
// The whole named file through the file layer (the master file first);
// empty when it is missing, empty or cannot be opened.
std::vector<uint8_t> ReadWholeFile(const std::string& name);
