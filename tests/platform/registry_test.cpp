// Registry semantics, storage, concurrency between processes and broken databases.
#include "win32/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Every test starts from an empty private registry.
class Registry : public ::testing::Test {
 protected:
  // Opening ":memory:" again gives an empty registry, and a fatal failure here keeps the test body
  // from running against some other database.
  void SetUp() override { ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS); }
  // Lets go of a file database that the test may have opened.
  void TearDown() override { KelvRegistryOpen(":memory:"); }

  // Creates or opens a key and returns a handle that the caller must close. A failure is recorded
  // without stopping the test, since gtest's ASSERT macros cannot be used in a function that
  // returns a value; the handle may then be null.
  static HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS,
                     DWORD* disposition = nullptr) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &h,
                              disposition),
              ERROR_SUCCESS)
        << path;
    return h;
  }
  // The terminator is part of the stored size, so "text" is stored as 5 bytes. GetString relies on
  // this when it takes one byte off.
  static LONG SetString(HKEY key, const char* name, const char* text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
  }
  static LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
  }
  // Returns the text without its terminator. Any error gives "<missing>", also a refused read or a
  // value above 512 bytes, and the type is not looked at.
  static std::string GetString(HKEY key, const char* name) {
    char buffer[512] = {};
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
      return "<missing>";
    }
    // A stored size of zero has no terminator to take off; without the check, size - 1 would wrap
    // to a huge length.
    return std::string(buffer, size > 0 ? size - 1 : 0);
  }
  // Lists the names in enumeration order by raising the index until ERROR_NO_MORE_ITEMS. The list
  // is taken live, so keys must not be added or deleted during the loop.
  static std::vector<std::string> SubKeys(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      char name[256];
      // Set again for each index, because the call replaces the capacity with the length of the
      // name it found.
      DWORD length = sizeof name;
      LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // Any other error also ends the loop, which has no other limit and could otherwise run on
      // with the same failure.
      if (rc != ERROR_SUCCESS) break;
      EXPECT_EQ(length, std::strlen(name));
      names.push_back(name);
    }
    return names;
  }
  // Same scheme as SubKeys, for value names. The default value shows up as an empty name.
  static std::vector<std::string> Values(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD length = sizeof name;
      LONG rc = RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(Registry, NestedCreationAndDisposition) {
  DWORD disposition = 0;
  // One call makes all the missing levels of the path, as the later open of Software\Talix shows.
  HKEY deep = Create(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main\\Tools\\Shape",
                     KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Handles must fit in 32 bits even where pointers are wider.
  EXPECT_LE(reinterpret_cast<uintptr_t>(deep), 0xFFFFFFFFu);
  RegCloseKey(deep);
  // A single trailing backslash is accepted and leads to the same key.
  HKEY again = Create(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main\\Tools\\Shape\\",
                      KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(again);
  HKEY middle;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talix", 0, KEY_READ, &middle),
            ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(middle), std::vector<std::string>{"Kelvane_Main"});
  RegCloseKey(middle);
  // Starts as a non-null value so that the null check below proves that a failed open clears the
  // caller's handle.
  HKEY none = reinterpret_cast<HKEY>(0x1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Missing\\Shape", 0, KEY_READ, &none),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
  // The roots are separate trees.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Talix", 0, KEY_READ, &none),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, NamesAreCaseInsensitiveAndCasePreserving) {
  // The mixed case in "48bd" is deliberate: it lets the last check tell the first spelling from
  // the later ones.
  HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{C5342538-48bd-11D1-B823-444553540000}");
  ASSERT_EQ(SetString(key, "ThreadingModel", "Both"), ERROR_SUCCESS);
  RegCloseKey(key);

  struct {
    const char* keyPath;
    const char* valueName;
  } spellings[] = {
      {"CLSID\\{C5342538-48bd-11D1-B823-444553540000}", "ThreadingModel"},
      {"clsid\\{c5342538-48BD-11d1-b823-444553540000}", "threadingmodel"},
      {"CLSID\\{C5342538-48BD-11D1-B823-444553540000}", "THREADINGMODEL"},
  };
  for (const auto& s : spellings) {
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, s.keyPath, 0, KEY_READ, &h), ERROR_SUCCESS)
        << s.keyPath;
    EXPECT_EQ(GetString(h, s.valueName), "Both") << s.valueName;
    RegCloseKey(h);
  }
  // Writing under another spelling updates the value and keeps the first spelling.
  HKEY h = Create(HKEY_CLASSES_ROOT, "clsid\\{C5342538-48BD-11D1-B823-444553540000}");
  // Goes through a key and a value name that both differ in case from the stored ones, so a second
  // entry of either kind would show in the lists below.
  EXPECT_EQ(SetString(h, "THREADINGMODEL", "Apartment"), ERROR_SUCCESS);
  EXPECT_EQ(Values(h), std::vector<std::string>{"ThreadingModel"});
  EXPECT_EQ(GetString(h, "threadingModel"), "Apartment");
  RegCloseKey(h);
  HKEY clsid;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsid), ERROR_SUCCESS);
  // The key also keeps its first spelling, although Create was called on it again with capitals.
  EXPECT_EQ(SubKeys(clsid), std::vector<std::string>{"{C5342538-48bd-11D1-B823-444553540000}"});
  RegCloseKey(clsid);
}

TEST_F(Registry, OnlyAsciiLettersFold) {
  HKEY key = Create(HKEY_CURRENT_USER, "Caf\xE9");
  RegCloseKey(key);
  DWORD disposition = 0;
  // The bytes 0xE9 and 0xC9 lie outside ASCII and are compared as they are, so this is a second
  // key although C, A and F match.
  key = Create(HKEY_CURRENT_USER, "CAF\xC9", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  // Differs from the first key just in the ASCII letter C, so it opens that key instead of making
  // a third.
  key = Create(HKEY_CURRENT_USER, "caf\xE9", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(SetString(key, "\x80uro", "\xE9t\xE9"), ERROR_SUCCESS);
  EXPECT_EQ(Values(key), std::vector<std::string>{"\x80uro"});
  EXPECT_EQ(GetString(key, "\x80URO"), "\xE9t\xE9");
  RegCloseKey(key);
  // The folded names agree in their first three letters, so the last byte decides and 0xC9 comes
  // before 0xE9.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER), (std::vector<std::string>{"CAF\xC9", "Caf\xE9"}));
}

TEST_F(Registry, NamesAreDataNotSql) {
  // The quote and the statement after it would break out of a query built by joining strings. The
  // name must come back unchanged and the tables must survive.
  const char* name = "x'); DROP TABLE reg_keys; --";
  HKEY key = Create(HKEY_CURRENT_USER, name);
  EXPECT_EQ(SetString(key, "a\" OR 1=1 --", "'"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, "a\" OR 1=1 --"), "'");
  RegCloseKey(key);
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER), std::vector<std::string>{name});
}

TEST_F(Registry, DefaultValueIsTheNullOrEmptyName) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "TALIX.KVDImport");
  EXPECT_EQ(GetString(key, nullptr), "<missing>");
  ASSERT_EQ(SetString(key, nullptr, "Talix Kelvane import filter"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, ""), "Talix Kelvane import filter");
  ASSERT_EQ(SetString(key, "", "changed"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, nullptr), "changed");
  // Setting by null and then by an empty name has left one value, listed with an empty name.
  EXPECT_EQ(Values(key), std::vector<std::string>{""});
  EXPECT_EQ(RegDeleteValueA(key, nullptr), ERROR_SUCCESS);
  // The value is already gone, deleted under the null name just before: both names mean the same
  // value.
  EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, StoredLengthIsExactlyTheSizeGiven) {
  HKEY key = Create(HKEY_CURRENT_USER, "Lengths");
  // The zero in the middle tells a stored size from a string length: "multi" keeps the 'z' behind
  // it, and "sz3" keeps three letters with no terminator added.
  const BYTE data[] = {'a', 'b', 'c', 0, 'z'};
  struct {
    const char* name;
    DWORD type;
    DWORD size;
  } cases[] = {{"sz4", REG_SZ, 4},      {"sz3", REG_SZ, 3},          {"bin0", REG_BINARY, 0},
               {"bin5", REG_BINARY, 5}, {"dword", REG_DWORD, 4},     {"multi", REG_MULTI_SZ, 5},
               {"none", REG_NONE, 1},   {"expand", REG_EXPAND_SZ, 4}};
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, data, c.size), ERROR_SUCCESS) << c.name;
  }
  for (const auto& c : cases) {
    // Preset to a pattern that no case uses, so the comparisons prove that both results were
    // written. A null data pointer asks for type and size alone.
    DWORD type = 0xBDBDBDBD, size = 0xBDBDBDBD;
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
    BYTE out[8];
    std::memset(out, 0xBD, sizeof out);
    size = sizeof out;
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, out, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::memcmp(out, data, c.size), 0) << c.name;
    // The largest case is 5 bytes and the buffer has 8, so there is a byte after the data in every
    // case, and it must stay untouched.
    EXPECT_EQ(out[c.size], 0xBD) << c.name;
  }
  // An empty value with a null data pointer is allowed; data without a size is not.
  EXPECT_EQ(RegSetValueExA(key, "empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // A null pointer is refused as soon as the size claims that there is data.
  EXPECT_EQ(RegSetValueExA(key, "bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  BYTE out[4];
  EXPECT_EQ(RegQueryValueExA(key, "sz4", nullptr, nullptr, out, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(Registry, SmallBufferGivesMoreDataAndTheNeededSize) {
  HKEY key = Create(HKEY_CURRENT_USER, "More");
  ASSERT_EQ(SetString(key, "text", "0123456789"), ERROR_SUCCESS);
  BYTE out[16];
  std::memset(out, 0xBD, sizeof out);
  // Four bytes are too few for the ten digits and their terminator, so the call must report 11.
  DWORD size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &type, out, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(type, REG_SZ);
  // A buffer that is too small gets nothing at all, not the part that would fit. The type and the
  // needed size are still delivered.
  for (BYTE b : out) EXPECT_EQ(b, 0xBD);
  // The needed size reported above is just enough for a second call.
  size = 11;
  EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "0123456789");
  EXPECT_EQ(out[11], 0xBD);
  // Enumeration follows the same rule for the data and for the name.
  char name[3];
  DWORD nameLength = sizeof name;
  size = 4;
  // Here the name alone is already too long: "text" needs 5 bytes with its terminator and the
  // buffer has 3.
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, &type, out, &size), ERROR_MORE_DATA);
  nameLength = 5;
  char longer[5];
  size = 2;
  // The name fits exactly while the data does not. The call still fails, but the name and the
  // needed data size are both delivered.
  EXPECT_EQ(RegEnumValueA(key, 0, longer, &nameLength, nullptr, &type, out, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(nameLength, 4u);
  EXPECT_STREQ(longer, "text");
  RegCloseKey(key);
}

TEST_F(Registry, MissingKeysAndValues) {
  HKEY key = Create(HKEY_CURRENT_USER, "Present");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key, "absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(key, "absent"), ERROR_FILE_NOT_FOUND);
  // A missing parent gives the same error as a missing last level.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Absent\\Deeper"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, DeleteRules) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20\\Plugins");
  ASSERT_EQ(SetString(key, "{C5342538-48BD-11D1-B823-444553540000}", "TALIX.KVDImport"),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The steps run in this order and build on each other: a key can be deleted once its subkeys are
  // gone, so the innermost comes first, and repeating its deletion finds nothing.
  struct {
    HKEY root;
    const char* path;
    LONG expected;
  } steps[] = {
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX", ERROR_ACCESS_DENIED},  // has subkeys
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20", ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20\\Plugins", ERROR_SUCCESS},  // with values
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20\\Plugins", ERROR_FILE_NOT_FOUND},
      {HKEY_LOCAL_MACHINE, "software\\talix\\movra20", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "", ERROR_ACCESS_DENIED},  // a root stays
  };
  for (const auto& s : steps) EXPECT_EQ(RegDeleteKeyA(s.root, s.path), s.expected) << s.path;
  // A deletion removes the last level of the path and leaves its parent, even when the parent
  // becomes empty.
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE), std::vector<std::string>{"SOFTWARE"});
  // A null path is a bad argument, while the empty path above names the root itself and is denied.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  // A recreated key has no values left over from its predecessor.
  key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20\\Plugins");
  // Would fail if the deletion had left the values of the old key behind and the new key took them
  // over.
  EXPECT_TRUE(Values(key).empty());
  RegCloseKey(key);
}

TEST_F(Registry, HandleOfADeletedKey) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Talix");
  HKEY doomed = Create(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main");
  ASSERT_EQ(SetDword(doomed, "Edit.Commas", 1), ERROR_SUCCESS);
  // An open handle does not prevent the deletion. From here on doomed refers to a key that no
  // longer exists.
  ASSERT_EQ(RegDeleteKeyA(parent, "Kelvane_Main"), ERROR_SUCCESS);
  DWORD value, size = sizeof value;
  HKEY child;
  EXPECT_EQ(RegQueryValueExA(doomed, "Edit.Commas", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&value), &size),
            ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(doomed, "Edit.Commas", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(
      RegCreateKeyExA(doomed, "Tools", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
      ERROR_KEY_DELETED);
  // Reads, writes, creation, deletion and enumeration through the handle give the same error,
  // which differs from the one for an invalid handle.
  EXPECT_EQ(RegDeleteValueA(doomed, "Edit.Commas"), ERROR_KEY_DELETED);
  char name[64];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(doomed, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  // A key of the same name made later is another key.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main"));
  // The handle belongs to the key it was opened on, not to the path, so it must not start to work
  // on the new key.
  EXPECT_EQ(SetDword(doomed, "Edit.Commas", 3), ERROR_KEY_DELETED);
  // Closing still succeeds, so the owner of such a handle can release it as usual.
  EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
}

TEST_F(Registry, InvalidHandles) {
  HKEY key = Create(HKEY_CURRENT_USER, "Closed");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle, null, numbers that were not handed out, and one whose set bits all lie above
  // the low 32, which would turn into null if it were cut to 32 bits.
  HKEY foreign[] = {key,
                    nullptr,
                    HandleFromULong<HKEY>(0x12345),
                    HandleFromULong<HKEY>(0x80000005u),
                    reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE),
                    reinterpret_cast<HKEY>(uintptr_t{0x1234567800000000})};
  for (HKEY h : foreign) {
    DWORD size = 0;
    HKEY out;
    // A second close of the same handle is an error too, as the first entry shows.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(h, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(h, "x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(h, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(h, "x"), ERROR_INVALID_HANDLE);
  }
  // Switching registries invalidates every open handle.
  HKEY open = Create(HKEY_CURRENT_USER, "Open");
  // After this, handles from the earlier registry must not reach keys of the new one.
  ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(open, "x", 1), ERROR_INVALID_HANDLE);
  // A root needs no opening and can be closed without error.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, AccessRights) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Rights\\Child"));
  HKEY reader, writer;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Rights", 0, KEY_READ, &reader), ERROR_SUCCESS);
  // KEY_SET_VALUE alone: this handle may write values but neither read nor enumerate, although it
  // refers to the same key as reader.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Rights", 0, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
  // The rights belong to the handle and were fixed when it was opened. The same write through
  // writer succeeds.
  EXPECT_EQ(SetDword(reader, "x", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(writer, "x", 1), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(writer, "x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExA(reader, "x", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  char name[16];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  HKEY sub;
  // KEY_READ does not include the right to create a subkey, whatever access is asked for the new
  // key.
  EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  // Opening an existing subkey needs no creation right.
  EXPECT_EQ(RegCreateKeyExA(reader, "child", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(reader);
  RegCloseKey(writer);
}

TEST_F(Registry, BadPaths) {
  HKEY h;
  // Each of these paths has an empty level at its start or in the middle. A trailing backslash
  // after a name is accepted elsewhere, but "\" alone has no name before it.
  struct {
    const char* path;
    LONG expected;
  } cases[] = {{"\\Leading", ERROR_BAD_PATHNAME},
               {"Doubled\\\\Separator", ERROR_BAD_PATHNAME},
               {"\\", ERROR_BAD_PATHNAME}};
  for (const auto& c : cases) {
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              c.expected)
        << c.path;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &h), c.expected) << c.path;
  }
  // One level of a path may have 255 characters. The 256th makes it an invalid parameter, not a
  // bad path name.
  std::string longest(255, 'k'), tooLong(256, 'k');
  RegCloseKey(Create(HKEY_CURRENT_USER, longest.c_str()));
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr),
            ERROR_INVALID_PARAMETER);
  // Without a place for the handle the call must fail, since the caller could not close the key.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr,
                            nullptr),
            ERROR_INVALID_PARAMETER);
  // An option value of 0x4 is refused rather than ignored.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "x", 0, nullptr, 0x4, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, EnumerationOrderAndEnd) {
  // Without and with the index the first stamp adds.
  for (bool stamped : {false, true}) {
    // A new registry for each round, because the order must be the same before and after the first
    // stamp.
    ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
    if (stamped) {
      ASSERT_EQ(KelvRegistrySetStamp("s", "t"), ERROR_SUCCESS);
    }
    SCOPED_TRACE(stamped ? "stamped" : "never stamped");
    HKEY key = Create(HKEY_CURRENT_USER, "Order");
    for (const char* name : {"b", "A", "c", "Ba"}) RegCloseKey(Create(key, name));
    // Subkeys by name with ASCII letters compared as capitals.
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"A", "b", "Ba", "c"}));
    // Values in the order they were first created; an update keeps the place.
    for (const char* name : {"zeta", "Alpha", "mid"}) SetDword(key, name, 1);
    // Updates "zeta" through another spelling, which must neither add a value nor move it to the
    // end.
    SetDword(key, "ZETA", 2);
    EXPECT_EQ(Values(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    // Deleting gives up the place, so the value that is created again under this name comes last.
    RegDeleteValueA(key, "zeta");
    SetDword(key, "zeta", 3);
    EXPECT_EQ(Values(key), (std::vector<std::string>{"Alpha", "mid", "zeta"}));
    char name[8];
    DWORD length = sizeof name;
    // The four subkeys have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExA(key, 4, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    length = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    // A name buffer without room for the terminator is too small.
    length = 2;
    // Index 2 is "Ba", which needs 3 bytes with its terminator. A capacity of 2 fails and 3 is
    // just enough.
    EXPECT_EQ(RegEnumKeyExA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    length = 3;
    EXPECT_EQ(RegEnumKeyExA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // On return the length leaves out the terminator that the capacity had to include.
    EXPECT_EQ(length, 2u);
    EXPECT_STREQ(name, "Ba");
    RegCloseKey(key);
  }
}

TEST_F(Registry, QueryInfoKey) {
  HKEY key = Create(HKEY_CURRENT_USER, "Info");
  RegCloseKey(Create(key, "short"));
  RegCloseKey(Create(key, "a longer name"));
  SetDword(key, "Feather.MaxAmount", 100);
  SetString(key, "s", "twelve bytes");
  // Preset to 0xBD so that a result that was not written shows up, above all the two that must be
  // zero.
  DWORD subKeys = 0xBD, maxSub = 0xBD, values = 0xBD, maxName = 0xBD, maxData = 0xBD;
  DWORD maxClass = 0xBD, security = 0xBD;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, &maxClass, &values,
                             &maxName, &maxData, &security, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  // The characters of "a longer name", without a terminator.
  EXPECT_EQ(maxSub, 13u);
  EXPECT_EQ(values, 2u);
  // The length of "Feather.MaxAmount", the longer of the two value names, again without a
  // terminator.
  EXPECT_EQ(maxName, 17u);
  // Data is counted in stored bytes: "twelve bytes" has 12 characters and its terminator, more
  // than the 4 bytes of the DWORD.
  EXPECT_EQ(maxData, 13u);
  EXPECT_EQ(maxClass, 0u);
  EXPECT_EQ(security, 0u);
  RegCloseKey(key);
}

TEST_F(Registry, FileRegistryPersists) {
  kelv::test::TempDir dir;
  std::string path = dir.file("registry.db");
  ASSERT_EQ(KelvRegistryOpen(path.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(std::string(KelvRegistryLocation()), path);
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main\\Kernel\\Display");
  ASSERT_EQ(SetDword(key, "DrawAlpha.LightBlock", 0xF0F0F0), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Leaves the file, so that the values read below come from the database opened anew and not from
  // the earlier session.
  ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
  ASSERT_EQ(KelvRegistryOpen(path.c_str()), ERROR_SUCCESS);
  // Opened in lower case, so matching without regard to case must also work on names read back
  // from the file.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\talix\\kelvane_main\\kernel\\display", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "DrawAlpha.LightBlock", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 0xF0F0F0u);
  RegCloseKey(key);
}

// Two processes writing at the same time lose nothing.
TEST_F(Registry, WriteBatchKeepsAllOrNothing) {
  // The discarded round comes first: if it left anything behind, the open below would find the key
  // too early.
  for (BOOL commit : {FALSE, TRUE}) {
    ASSERT_EQ(KelvRegistryBeginBatch(KELV_BATCH_WRITE), ERROR_SUCCESS);
    // One batch at a time, of whatever kind. The refused call must leave the first batch running.
    EXPECT_EQ(KelvRegistryBeginBatch(KELV_BATCH_READ), ERROR_BUSY);  // no nesting
    HKEY key = Create(HKEY_CLASSES_ROOT, "Batch\\Inner");
    EXPECT_EQ(SetString(key, "name", "value"), ERROR_SUCCESS);
    // Closing the handle does not end the batch or save its writes; KelvRegistryEndBatch decides
    // about them.
    RegCloseKey(key);
    // A failed write inside the batch leaves the batch going.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Batch"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(KelvRegistryEndBatch(commit, nullptr), ERROR_SUCCESS);
    HKEY open = nullptr;
    // The key exists after the round that commits and is missing after the one that does not,
    // along with both of its levels.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Batch\\Inner", 0, KEY_READ, &open),
              commit ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
        << commit;
    if (open) {
      EXPECT_EQ(GetString(open, "name"), "value");
      RegCloseKey(open);
    }
  }
  EXPECT_EQ(KelvRegistryEndBatch(TRUE, nullptr), ERROR_INVALID_FUNCTION);  // none under way
}

TEST_F(Registry, ProbeBatchCountsWritesThatWouldChangeSomething) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "Probe");
  ASSERT_EQ(SetString(key, "same", "text"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "other", "old"), ERROR_SUCCESS);
  RegCloseKey(key);
  // In a probe batch the writes report success and are counted if they would change something, but
  // the registry stays as it is.
  ASSERT_EQ(KelvRegistryBeginBatch(KELV_BATCH_PROBE), ERROR_SUCCESS);
  key = Create(HKEY_CLASSES_ROOT, "Probe");  // exists: no change
  EXPECT_EQ(SetString(key, "same", "text"), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, "other", "new"), ERROR_SUCCESS);  // 1
  // Compared with the stored "text", since the writes before it changed nothing. A different type
  // alone would count.
  EXPECT_EQ(SetDword(key, "same", 5), ERROR_SUCCESS);        // 2: another type
  RegCloseKey(key);
  DWORD disposition = 0;
  // Two missing levels made by one call count as one change. The handle is usable within the batch
  // although the key is not stored.
  HKEY made = Create(HKEY_CLASSES_ROOT, "Probe\\New\\Deeper", KEY_ALL_ACCESS, &disposition);  // 3
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetString(made, nullptr, "x"), ERROR_SUCCESS);  // 4: in a key that would be new
  RegCloseKey(made);
  DWORD changes = 0;
  // Even TRUE writes nothing here; the count is the result of a probe batch.
  EXPECT_EQ(KelvRegistryEndBatch(TRUE, &changes), ERROR_SUCCESS);
  EXPECT_EQ(changes, 4u);
  // Nothing was written.
  key = Create(HKEY_CLASSES_ROOT, "Probe");
  EXPECT_EQ(GetString(key, "other"), "old");
  EXPECT_EQ(SubKeys(key), std::vector<std::string>{});
  RegCloseKey(key);
}

// Returns the stamp's text, or the error code in angle brackets, so that one comparison covers
// both the text and the reason for a failure.
std::string Stamp(const char* name) {
  char text[64];
  DWORD size = sizeof text;
  LONG rc = KelvRegistryGetStamp(name, text, &size);
  if (rc != ERROR_SUCCESS) return "<" + std::to_string(rc) + ">";
  // The reported size includes the terminator: "again" gives 6.
  EXPECT_EQ(size, std::strlen(text) + 1) << name;
  return text;
}
// What Stamp returns for a stamp that does not exist.
const std::string kNoStamp = "<" + std::to_string(ERROR_FILE_NOT_FOUND) + ">";

TEST_F(Registry, StampsKeepTheirTextApartFromTheKeys) {
  EXPECT_EQ(Stamp("module"), kNoStamp);  // before the first stamp of the registry
  ASSERT_EQ(KelvRegistrySetStamp("module", "first"), ERROR_SUCCESS);
  ASSERT_EQ(KelvRegistrySetStamp("other", "second"), ERROR_SUCCESS);
  // Unlike key and value names, stamp names are compared with their case, so this is a third stamp
  // and leaves "module" alone.
  ASSERT_EQ(KelvRegistrySetStamp("MODULE", "third"), ERROR_SUCCESS);  // names keep their case
  ASSERT_EQ(KelvRegistrySetStamp("module", "again"), ERROR_SUCCESS);
  EXPECT_EQ(Stamp("module"), "again");
  EXPECT_EQ(Stamp("MODULE"), "third");
  EXPECT_EQ(Stamp("other"), "second");
  EXPECT_EQ(Stamp("none"), kNoStamp);

  char small[5];
  std::memset(small, 0xBD, sizeof small);
  DWORD size = sizeof small;
  // "again" needs 6 bytes with its terminator and the buffer has 5, so nothing is copied and the
  // needed size is reported.
  EXPECT_EQ(KelvRegistryGetStamp("module", small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(static_cast<unsigned char>(small[0]), 0xBDu);
  size = 0;
  // A null buffer with size 0 gives ERROR_MORE_DATA, where RegQueryValueExA with null data reports
  // success. Both deliver the needed size.
  EXPECT_EQ(KelvRegistryGetStamp("module", nullptr, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(KelvRegistryGetStamp("module", small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(KelvRegistrySetStamp(nullptr, "x"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(KelvRegistrySetStamp("x", nullptr), ERROR_INVALID_PARAMETER);
  // No root has gained a key or a value.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    // Stamps are kept outside the key tree, so enumerating the roots must not show them.
    EXPECT_EQ(SubKeys(root), std::vector<std::string>{});
    EXPECT_EQ(Values(root), std::vector<std::string>{});
  }
}

// Any change to a key or a value, under any root, removes every stamp; what changes
// nothing keeps them.
TEST_F(Registry, EveryChangeRemovesEveryStamp) {
  using Change = LONG (*)();
  struct Case {
    const char* what;
    Change change;
    bool removes;
  };
  // Static, because the lambdas below have to convert to plain function pointers and so cannot
  // capture anything.
  static HKEY kept = nullptr;  // "Kept" under HKEY_CURRENT_USER, v = "text", subkey Sub
  const Case cases[] = {
      {"the same value again", [] { return SetString(kept, "v", "text"); }, false},
      {"an existing key opened",
       [] {
         HKEY h = Create(HKEY_CURRENT_USER, "Kept\\Sub");
         return RegCloseKey(h);
       },
       false},
      {"a read", [] { return RegQueryValueExA(kept, "v", nullptr, nullptr, nullptr, nullptr); },
       false},
      {"a refused delete",
       [] {
         // Turns the expected refusal into success, so that the common check in the loop fits this
         // case too; any other outcome becomes an error.
         return RegDeleteKeyA(HKEY_CURRENT_USER, "Kept") == ERROR_ACCESS_DENIED
                    ? LONG{ERROR_SUCCESS}
                    : LONG{ERROR_INVALID_FUNCTION};
       },
       false},
      {"other data", [] { return SetString(kept, "v", "texT"); }, true},
      {"another type",
       [] {
         // The size of 5 covers "text" and its terminator, the same bytes as stored, so the type
         // is all that differs.
         return RegSetValueExA(kept, "v", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("text"),
                               5);
       },
       true},
      {"a new value", [] { return SetDword(kept, "w", 0); }, true},
      {"a value deleted", [] { return RegDeleteValueA(kept, "v"); }, true},
      {"a key made",
       [] {
         // Made under another root than Kept, to show that the removal is not limited to the tree
         // that was stamped.
         HKEY h = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\New");
         return RegCloseKey(h);
       },
       true},
      {"a key deleted", [] { return RegDeleteKeyA(HKEY_CURRENT_USER, "Kept\\Sub"); }, true},
  };
  for (const Case& c : cases) {
    // Each case starts over, so that neither an earlier change nor a removed stamp affects the
    // next one.
    ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
    kept = Create(HKEY_CURRENT_USER, "Kept");
    ASSERT_EQ(SetString(kept, "v", "text"), ERROR_SUCCESS);
    RegCloseKey(Create(HKEY_CURRENT_USER, "Kept\\Sub"));
    // The stamps come last in the setup, because making the keys and the value would remove them
    // again. Setting the second must not remove the first.
    ASSERT_EQ(KelvRegistrySetStamp("one", "1"), ERROR_SUCCESS);
    ASSERT_EQ(KelvRegistrySetStamp("two", "2"), ERROR_SUCCESS);
    EXPECT_EQ(c.change(), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(Stamp("one"), c.removes ? kNoStamp : "1") << c.what;
    EXPECT_EQ(Stamp("two"), c.removes ? kNoStamp : "2") << c.what;
    RegCloseKey(kept);
  }
}

// A stamp written last in a write batch stays only with the batch's writes; a probe batch
// counts the stamps it would change.
TEST_F(Registry, StampsInBatches) {
  ASSERT_EQ(KelvRegistrySetStamp("s", "old"), ERROR_SUCCESS);
  // The first round is discarded and has to bring "old" back, because the removal of the stamp
  // belongs to the batch and is undone with it.
  for (BOOL commit : {FALSE, TRUE}) {
    ASSERT_EQ(KelvRegistryBeginBatch(KELV_BATCH_WRITE), ERROR_SUCCESS);
    HKEY key = Create(HKEY_CLASSES_ROOT, "Batch");
    EXPECT_EQ(SetString(key, nullptr, "x"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Stamp("s"), kNoStamp);  // the batch's own writes removed it
    // Must follow the key writes: a write after it would remove the new stamp as well.
    EXPECT_EQ(KelvRegistrySetStamp("s", "new"), ERROR_SUCCESS);
    EXPECT_EQ(KelvRegistryEndBatch(commit, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(Stamp("s"), commit ? "new" : "old") << commit;
  }

  ASSERT_EQ(KelvRegistryBeginBatch(KELV_BATCH_PROBE), ERROR_SUCCESS);
  // The committed round left "new" in place, so this would change nothing and is not counted.
  EXPECT_EQ(KelvRegistrySetStamp("s", "new"), ERROR_SUCCESS);    // as it is
  EXPECT_EQ(KelvRegistrySetStamp("s", "newer"), ERROR_SUCCESS);  // 1
  EXPECT_EQ(KelvRegistrySetStamp("t", "x"), ERROR_SUCCESS);      // 2
  DWORD changes = 0;
  EXPECT_EQ(KelvRegistryEndBatch(TRUE, &changes), ERROR_SUCCESS);
  EXPECT_EQ(changes, 2u);
  // The probe has stored neither "newer" nor the stamp t.
  EXPECT_EQ(Stamp("s"), "new");
  EXPECT_EQ(Stamp("t"), kNoStamp);

  ASSERT_EQ(KelvRegistryBeginBatch(KELV_BATCH_READ), ERROR_SUCCESS);
  // A read batch refuses the write, and the batch goes on: the next read still works.
  EXPECT_EQ(KelvRegistrySetStamp("s", "read"), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Stamp("s"), "new");
  EXPECT_EQ(KelvRegistryEndBatch(FALSE, nullptr), ERROR_SUCCESS);
}

// The file itself removes the stamps: a program that writes the tables without knowing of
// stamps (an older version of the registry) removes them all the same.
TEST_F(Registry, WritersThatKnowNothingOfStampsRemoveThem) {
  kelv::test::TempDir dir;
  const std::string path = dir.file("stamped.db");
  ASSERT_EQ(KelvRegistryOpen(path.c_str()), ERROR_SUCCESS);
  HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{x}\\InprocServer32");
  ASSERT_EQ(SetString(key, nullptr, "/lib/module.so"), ERROR_SUCCESS);
  RegCloseKey(key);
  struct Write {
    const char* sql;
    bool removes;
  };
  // The order matters: both updates need the row that the last statement deletes. The first one
  // touches the row but stores what is already there, so the stamps have to stay.
  const Write writes[] = {
      {"UPDATE reg_values SET data = data, type = type", false},
      {"UPDATE reg_values SET data = CAST('/lib/other.so' AS BLOB)", true},
      {"INSERT INTO reg_keys(parent, name, fold) VALUES (1, 'Other', 'OTHER')", true},
      {"DELETE FROM reg_values", true},
  };
  for (const Write& w : writes) {
    // Stamped again for each statement, since the one before may have removed it.
    ASSERT_EQ(KelvRegistrySetStamp("module", "whole"), ERROR_SUCCESS);
    // A second connection that goes past the registry functions, so that whatever removes the
    // stamps must lie in the database file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, w.sql, nullptr, nullptr, nullptr), SQLITE_OK) << w.sql;
    // Makes sure that the statement reached a row. Otherwise a stamp that stays would prove
    // nothing.
    EXPECT_GT(sqlite3_changes(db), 0) << w.sql;
    sqlite3_close(db);
    // Read through the registry's own connection, which stayed open and must notice what the other
    // connection committed.
    EXPECT_EQ(Stamp("module"), w.removes ? kNoStamp : "whole") << w.sql;
  }
}

TEST_F(Registry, ReadBatchSeesOneSnapshot) {
  kelv::test::TempDir dir;
  std::string path = dir.file("snapshot.db");
  ASSERT_EQ(KelvRegistryOpen(path.c_str()), ERROR_SUCCESS);
  HKEY key = Create(HKEY_CURRENT_USER, "Snap");
  ASSERT_EQ(SetString(key, "v", "before"), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(KelvRegistryBeginBatch(KELV_BATCH_READ), ERROR_SUCCESS);
  // This is a read inside the batch, made before the child exists, so the batch's view of the data
  // comes before the child's write.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Snap", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the file for itself, because an SQLite connection must not be used across a
    // fork.
    bool ok = KelvRegistryOpen(path.c_str()) == ERROR_SUCCESS;
    HKEY k = nullptr;
    ok = ok && RegOpenKeyExA(HKEY_CURRENT_USER, "Snap", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS;
    ok = ok && SetString(k, "v", "after") == ERROR_SUCCESS;
    // _exit leaves out the exit handlers and static destructors that the child copied from the
    // test program.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // The child has finished its write by the time this returns, so the next read really tests the
  // snapshot. It also shows that an open read batch does not keep a writer out.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The value has already changed in the file, but the batch goes on showing the state it began
  // with.
  EXPECT_EQ(GetString(key, "v"), "before");
  EXPECT_EQ(KelvRegistryEndBatch(FALSE, nullptr), ERROR_SUCCESS);
  // The same handle sees the new value once the batch has ended, without being opened again.
  EXPECT_EQ(GetString(key, "v"), "after");
  RegCloseKey(key);
}

TEST_F(Registry, TwoProcessesWriteAtOnce) {
  constexpr int kValues = 200;
  kelv::test::TempDir dir;
  std::string path = dir.file("shared.db");
  // Create the database first, then let the children race on the same key.
  ASSERT_EQ(KelvRegistryOpen(path.c_str()), ERROR_SUCCESS);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Race"));
  // Closes the shared file before forking, so that the children do not inherit a connection to it.
  ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
  // A pipe as a starting gate: each child blocks until it gets its one byte, and the parent writes
  // two once both are running.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      char go;
      // Otherwise the child would hold the write end open itself, and its read could wait forever
      // if the parent ended without writing.
      close(ready[1]);
      // Opened before waiting at the gate, so that the race is about the writes and not about
      // opening the file.
      bool ok = KelvRegistryOpen(path.c_str()) == ERROR_SUCCESS;
      if (read(ready[0], &go, 1) != 1) ok = false;  // start together
      for (int i = 0; ok && i < kValues; ++i) {
        HKEY key;
        // Opens the key anew for each value, so that this call runs against the other process's
        // writes as well.
        ok = RegCreateKeyExA(HKEY_CURRENT_USER, "Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr) == ERROR_SUCCESS;
        std::string name = "p" + std::to_string(c) + "." + std::to_string(i);
        // The value tells who wrote it: number 5 of the second process is 1005. With i below 200,
        // the two ranges do not overlap.
        DWORD value = static_cast<DWORD>(c * 1000 + i);
        ok = ok &&
             RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value) == ERROR_SUCCESS;
        RegCloseKey(key);
      }
      // Reports the result as the exit status, since a gtest failure recorded in the child would
      // not reach the parent.
      _exit(ok ? 0 : 1);
    }
  }
  close(ready[0]);
  ASSERT_EQ(write(ready[1], "gg", 2), 2);
  close(ready[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read back through a new connection after both children have ended, so it shows what is really
  // in the file.
  ASSERT_EQ(KelvRegistryOpen(path.c_str()), ERROR_SUCCESS);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Race", 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<std::string> names = Values(key);
  EXPECT_EQ(names.size(), 2u * kValues);
  // The count alone would miss a name stored twice in place of a lost one. The set drops
  // duplicates, so both must come to 400.
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), 2u * kValues);
  for (int c = 0; c < 2; ++c) {
    // A sample is enough for the contents: steps of 37 check the numbers 0, 37, 74, 111, 148 and
    // 185 of each process.
    for (int i = 0; i < kValues; i += 37) {
      std::string name = "p" + std::to_string(c) + "." + std::to_string(i);
      DWORD value = 0, size = sizeof value;
      EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(value, static_cast<DWORD>(c * 1000 + i));
    }
  }
  RegCloseKey(key);
}

TEST_F(Registry, BrokenDatabasesFailCleanly) {
  kelv::test::TempDir dir;
  std::string garbage = dir.file("garbage.db");
  {
    std::ofstream out(garbage, std::ios::binary);
    // A repeating byte pattern that begins with 0, 7, 14, so the file lacks the header text of an
    // SQLite database.
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(i * 7));
  }
  // A file that is no database, a folder instead of a file, and a path through folders that do not
  // exist.
  const std::string locations[] = {garbage, dir.path(), dir.file("no/such/folder/registry.db")};
  for (const std::string& location : locations) {
    EXPECT_EQ(KelvRegistryOpen(location.c_str()), ERROR_CANTOPEN) << location;
    // The message must name the location, so that a user can tell which file could not be opened.
    EXPECT_NE(std::string(KelvRegistryLastError()).find(location), std::string::npos)
        << KelvRegistryLastError();
    // Not null at first, to show that the failed call clears it.
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_CANTOPEN);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_CANTOPEN);
    DWORD size = 0;
    // Even a query on a root handle reports the failed opening, and not a missing value or an
    // invalid handle.
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size),
              ERROR_CANTOPEN);
  }
  // A failed opening is not final: the next good one works and clears the error text.
  ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
  EXPECT_STREQ(KelvRegistryLastError(), "");
}

TEST_F(Registry, DefaultLocation) {
  kelv::test::TempDir dir;
  // Copied into strings, because the pointers from getenv may no longer hold once setenv changes
  // the environment.
  std::string savedRegistry = getenv("KELVANE_REGISTRY") ? getenv("KELVANE_REGISTRY") : "";
  std::string savedXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  // Kept apart from the text, since a variable that is set but empty must not be restored as one
  // that is unset.
  bool hadRegistry = getenv("KELVANE_REGISTRY") != nullptr;
  bool hadXdg = getenv("XDG_CONFIG_HOME") != nullptr;

  setenv("KELVANE_REGISTRY", dir.file("env.db").c_str(), 1);
  // A null location asks for the default, here the file named by KELVANE_REGISTRY. EXPECT is used
  // so that a failure does not skip restoring the variables below.
  EXPECT_EQ(KelvRegistryOpen(nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::string(KelvRegistryLocation()), dir.file("env.db"));
  // Must be gone before the next opening, which is to find its place through XDG_CONFIG_HOME.
  unsetenv("KELVANE_REGISTRY");
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  EXPECT_EQ(KelvRegistryOpen(nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::string(KelvRegistryLocation()), dir.file("config/kelvane/registry.db"));
  // The default location gets its missing folders created, while an explicit path through missing
  // folders fails to open.
  EXPECT_TRUE(kelv::test::Exists(dir.file("config/kelvane/registry.db")));

  // Needs no other branch: if the variable was unset at the start, it was left unset above.
  if (hadRegistry) setenv("KELVANE_REGISTRY", savedRegistry.c_str(), 1);
  if (hadXdg) {
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  // Leaves the file before dir goes out of scope at the end of the test.
  EXPECT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS);
}

}  // namespace
