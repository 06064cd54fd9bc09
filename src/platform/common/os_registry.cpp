// The registry as a per-user file in the form of a registry export.
#include "platform/os_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

namespace {

// Emulates registry keys on a text file, without a cache: opening, creating, querying and setting
// each parse the whole file with Load, and changes are made on the parsed list and written back
// whole by Save. A handle stands for a key path, not for its contents, so every call looks the key
// up again. Each public function holds RegLock throughout; the helpers take no lock and rely on
// that. Text is UTF-8 in the file and in memory, and is converted from and to CP932 in the calls.
struct RegValue {
    std::string name;  // UTF-8, as written
    u32 type = REG_SZ;
    std::string str;   // UTF-8
    u32 dword = 0;
};

// Keys form a flat list, not a tree. A parent needs no entry of its own, because KeyExists infers
// it from its children.
struct RegKey {
    std::string path;  // UTF-8, "HKEY_CURRENT_USER\Software\..."
    std::vector<RegValue> values;
};

std::mutex RegLock;
// The two predefined roots are not in here; RootName handles them by value.
std::map<OS_HKEY, std::string> OpenKeys;  // handle -> full key path
// Only counts up, so a closed handle is not soon given out again.
OS_HKEY NextKey = 0x100;
std::string FilePath;

// Folds ASCII letters only, whatever the locale; the bytes of other UTF-8 characters must match
// exactly.
bool CaseEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// True only for keys below prefix: "A\B" lies under "A", but "AB" and "A" itself do not. The size
// test comes first so that the index stays in range.
bool CasePrefix(const std::string& s, const std::string& prefix) {
    return s.size() > prefix.size() && s[prefix.size()] == '\\' && CaseEqual(s.substr(0, prefix.size()), prefix);
}

// Found again on every call: tests point XDG_CONFIG_HOME elsewhere.
const std::string& RegFile() {
    {
        const char* xdg = getenv("XDG_CONFIG_HOME");
        std::string base;
        // An empty variable counts as unset.
        if (xdg && *xdg) {
            base = xdg;
        } else {
            const char* home = getenv("HOME");
            base = std::string(home && *home ? home : ".") + "/.config";
        }
        // Stored in a global so that the returned reference, and the pointer from
        // OS_RegistryFilePath, outlive the call. Both are good only until the path is next built.
        FilePath = base + "/talvek/registry.reg";
    }
    return FilePath;
}

// Moves *pos behind the closing quote, or to the end of the line if there is none. A backslash
// makes the next character literal, so a\"b reads as a"b.
std::string Unquote(const std::string& s, size_t* pos) {
    // s[*pos] is the opening quote
    std::string out;
    size_t i = *pos + 1;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out.push_back(s[i + 1]);
            i += 2;
        } else {
            out.push_back(s[i++]);
        }
    }
    *pos = i < s.size() ? i + 1 : i;
    return out;
}

// Escapes just the two characters that Unquote would otherwise take as syntax, so the two must
// change together.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::vector<RegKey> Load() {
    std::vector<RegKey> keys;
    std::ifstream in(RegFile());
    // A missing file reads as an empty registry; the first Save creates it.
    if (!in) return keys;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // The last bracket is taken, so a key path may itself contain "]". An end below 2
            // means there is no name between the brackets.
            size_t end = line.rfind(']');
            if (end == std::string::npos || end < 2) continue;
            RegKey k;
            k.path = line.substr(1, end - 1);
            while (!k.path.empty() && k.path.back() == '\\') k.path.pop_back();
            keys.push_back(k);
            continue;
        }
        // This also skips the header line that Save writes, and values that come before the first
        // key.
        if (line[0] != '"' || keys.empty()) continue;
        size_t pos = 0;
        RegValue v;
        v.name = Unquote(line, &pos);
        // The search starts behind the quoted name, so an equals sign inside the name is not taken
        // for the separator.
        size_t eq = line.find('=', pos);
        if (eq == std::string::npos) continue;
        size_t vpos = line.find_first_not_of(" \t", eq + 1);
        if (vpos == std::string::npos) continue;
        if (line[vpos] == '"') {
            v.type = REG_SZ;
            v.str = Unquote(line, &vpos);
        } else if (line.compare(vpos, 6, "dword:") == 0) {
            v.type = REG_DWORD;
            v.dword = (u32)strtoul(line.c_str() + vpos + 6, nullptr, 16);
        } else {
            continue;
        }
        // A later line with the same name replaces the earlier one.
        bool replaced = false;
        for (RegValue& old : keys.back().values)
            if (CaseEqual(old.name, v.name)) {
                // Replaced in place, which keeps the order of the values when the file is written
                // again.
                old = v;
                replaced = true;
            }
        if (!replaced) keys.back().values.push_back(v);
    }
    return keys;
}

bool Save(const std::vector<RegKey>& keys) {
    const std::string& path = RegFile();
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        // Make the folders on the way (~/.config/talvek).
        std::string dir = path.substr(0, slash);
        // Creates each folder from the top down: for /a/b it makes /a, then /a/b. Results are
        // ignored because most often the folders exist; a real failure shows when the file is
        // written.
        for (size_t i = 1; i <= dir.size(); i++)
            if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
    }
    std::ostringstream out;
    {
        out << "Windows Registry Editor Version 5.00\n";
        for (const RegKey& k : keys) {
            out << "\n[" << k.path << "]\n";
            for (const RegValue& v : k.values) {
                out << Quote(v.name) << "=";
                if (v.type == REG_DWORD) {
                    char buf[16];
                    // The prefix, eight digits and the terminator need 15 bytes. 255 is written as
                    // dword:000000ff, the form that Load reads back in base 16.
                    snprintf(buf, sizeof buf, "dword:%08x", v.dword);
                    out << buf << "\n";
                } else {
                    out << Quote(v.str) << "\n";
                }
            }
        }
    }
    std::string text = out.str();
    // The text is complete before the file is touched, and goes out in a single call.
    return OS_WriteWholeFileNative(path.c_str(), text.data(), text.size()) != 0;
}

bool RootName(OS_HKEY root, std::string* out) {
    if (root == HKEY_CURRENT_USER) {
        *out = "HKEY_CURRENT_USER";
        return true;
    }
    if (root == HKEY_LOCAL_MACHINE) {
        *out = "HKEY_LOCAL_MACHINE";
        return true;
    }
    // Any other value must be a handle that is still open; closed or unknown ones fail here.
    auto it = OpenKeys.find(root);
    if (it == OpenKeys.end()) return false;
    *out = it->second;
    return true;
}

bool FullPath(OS_HKEY parent, const char* subkey, std::string* out) {
    std::string base;
    if (!RootName(parent, &base)) return false;
    // No subkey means the parent itself.
    if (!subkey || !*subkey) {
        *out = base;
        return true;
    }
    // One CP932 byte becomes at most three UTF-8 bytes, as with half-width katakana; the rest
    // leaves room for the terminator.
    std::vector<char> utf8(strlen(subkey) * 3 + 4);
    if (OS_Cp932ToUtf8(subkey, utf8.data(), (u32)utf8.size()) < 0) return false;
    std::string sub = utf8.data();
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
    *out = sub.empty() ? base : base + "\\" + sub;
    return true;
}

// A key also exists if only something below it is listed: an entry for HKEY_CURRENT_USER\A\B makes
// HKEY_CURRENT_USER\A exist. The roots exist even with an empty file.
bool KeyExists(const std::vector<RegKey>& keys, const std::string& path) {
    if (path == "HKEY_CURRENT_USER" || path == "HKEY_LOCAL_MACHINE") return true;
    for (const RegKey& k : keys)
        if (CaseEqual(k.path, path) || CasePrefix(k.path, path)) return true;
    return false;
}

OS_HKEY NewHandle(const std::string& path) {
    OS_HKEY h = NextKey++;
    OpenKeys[h] = path;
    return h;
}

}  // namespace

const char* OS_RegistryFilePath(void) {
    std::lock_guard<std::mutex> g(RegLock);
    return RegFile().c_str();
}

u32 OS_RegOpenKeyEx(OS_HKEY parent, const char* subkey, u32, OS_HKEY* result) {
    std::lock_guard<std::mutex> g(RegLock);
    // Cleared first, so a failed open leaves no stale handle. A null result makes the call a plain
    // test for existence.
    if (result) *result = 0;
    std::string path;
    if (!FullPath(parent, subkey, &path)) return ERROR_FILE_NOT_FOUND;
    if (!KeyExists(Load(), path)) return ERROR_FILE_NOT_FOUND;
    if (result) *result = NewHandle(path);
    return ERROR_SUCCESS;
}

u32 OS_RegCreateKeyEx(OS_HKEY parent, const char* subkey, u32, OS_HKEY* result, u32* disposition) {
    std::lock_guard<std::mutex> g(RegLock);
    if (result) *result = 0;
    std::string path;
    if (!FullPath(parent, subkey, &path)) return ERROR_INVALID_PARAMETER;
    std::vector<RegKey> keys = Load();
    bool exists = KeyExists(keys, path);
    if (!exists) {
        // Only the key itself is added; its parents exist through it.
        RegKey k;
        k.path = path;
        keys.push_back(k);
        // Saved before a handle is made, so a failed write gives none out. A key that already
        // exists causes no write.
        if (!Save(keys)) return ERROR_ACCESS_DENIED;
    }
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    if (result) *result = NewHandle(path);
    return ERROR_SUCCESS;
}

// With null data this only reports the size needed. A buffer that is too small gets the needed
// size along with ERROR_MORE_DATA.
u32 OS_RegQueryValueEx(OS_HKEY key, const char* name, u32* type, void* data, u32* size) {
    std::lock_guard<std::mutex> g(RegLock);
    std::string path;
    if (!RootName(key, &path)) return ERROR_INVALID_HANDLE;
    std::vector<char> nameUtf8(strlen(name ? name : "") * 3 + 4);
    if (OS_Cp932ToUtf8(name ? name : "", nameUtf8.data(), (u32)nameUtf8.size()) < 0) return ERROR_FILE_NOT_FOUND;
    std::vector<RegKey> keys = Load();
    const RegValue* found = nullptr;
    // The search doesn't stop at a match, so the last one wins if the file lists a key twice.
    for (const RegKey& k : keys)
        if (CaseEqual(k.path, path))
            for (const RegValue& v : k.values)
                if (CaseEqual(v.name, nameUtf8.data())) found = &v;
    if (!found) return ERROR_FILE_NOT_FOUND;
    if (type) *type = found->type;
    if (found->type == REG_DWORD) {
        if (!size) return ERROR_INVALID_PARAMETER;
        if (data && *size < 4) {
            *size = 4;
            return ERROR_MORE_DATA;
        }
        if (data) memcpy(data, &found->dword, 4);
        *size = 4;
        return ERROR_SUCCESS;
    }
    // Each character takes at most two bytes in CP932 and at least one in UTF-8, so twice the
    // length is enough.
    std::vector<char> cp(found->str.size() * 2 + 4);
    int len = OS_Utf8ToCp932(found->str.c_str(), cp.data(), (u32)cp.size());
    if (len < 0) return ERROR_INVALID_DATA;
    if (!size) return ERROR_INVALID_PARAMETER;
    // The terminator counts: "abc" needs 4 bytes.
    u32 need = (u32)len + 1;
    if (data && *size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (data) memcpy(data, cp.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

u32 OS_RegSetValueEx(OS_HKEY key, const char* name, u32 type, const void* data, u32 size) {
    std::lock_guard<std::mutex> g(RegLock);
    std::string path;
    if (!RootName(key, &path)) return ERROR_INVALID_HANDLE;
    RegValue v;
    std::vector<char> nameUtf8(strlen(name ? name : "") * 3 + 4);
    if (OS_Cp932ToUtf8(name ? name : "", nameUtf8.data(), (u32)nameUtf8.size()) < 0) return ERROR_INVALID_PARAMETER;
    v.name = nameUtf8.data();
    v.type = type;
    if (type == REG_DWORD) {
        if (size < 4 || !data) return ERROR_INVALID_PARAMETER;
        memcpy(&v.dword, data, 4);
    } else if (type == REG_SZ) {
        // Stops at the first null or at size, so the caller's data need not be terminated.
        std::string cp((const char*)data, strnlen((const char*)data, size));
        std::vector<char> utf8(cp.size() * 3 + 4);
        if (OS_Cp932ToUtf8(cp.c_str(), utf8.data(), (u32)utf8.size()) < 0) return ERROR_INVALID_PARAMETER;
        v.str = utf8.data();
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    std::vector<RegKey> keys = Load();
    RegKey* target = nullptr;
    // Picks the last matching section, so that the lookup in OS_RegQueryValueEx finds the value
    // set here.
    for (RegKey& k : keys)
        if (CaseEqual(k.path, path)) target = &k;
    // A handle can name a key with no entry, such as one known only through its children. The
    // pointer is taken after push_back, which may move the elements.
    if (!target) {
        RegKey k;
        k.path = path;
        keys.push_back(k);
        target = &keys.back();
    }
    bool replaced = false;
    for (RegValue& old : target->values)
        if (CaseEqual(old.name, v.name)) {
            // The whole entry is replaced, so a value can change its type and the case of its
            // name.
            old = v;
            replaced = true;
        }
    if (!replaced) target->values.push_back(v);
    return Save(keys) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Unknown handles and the roots also succeed, since erasing a missing entry does nothing.
u32 OS_RegCloseKey(OS_HKEY key) {
    std::lock_guard<std::mutex> g(RegLock);
    OpenKeys.erase(key);
    return ERROR_SUCCESS;
}
