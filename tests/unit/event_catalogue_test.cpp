// The machine's events are declared once, in the catalogue; the launcher's
// documentation lists every traced event with its fields, and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/events/machine_events.h"

namespace {

// Rows of every table headed "| `ev` | Fields | When |": name -> fields cell.
std::map<std::string, std::string> documented_events(const std::string& path) {
  // A file that cannot be opened yields no lines, so the map comes back empty and the caller has
  // to check for that.
  std::ifstream in(path);
  std::map<std::string, std::string> out;
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| `ev` |", 0) == 0) {
      in_table = true;
      continue;
    }
    // Any line that does not begin with a bar ends the table, so rows of tables with another
    // heading are not collected.
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    // For "| `key` | `code` | ..." a is 8 and b is 17, which makes the cells " `key` " and "
    // `code` ".
    size_t a = line.find('|', 1), b = line.find('|', a + 1);
    std::string names = line.substr(1, a - 1), fields = line.substr(a + 1, b - a - 1);
    // Every `name` of the first cell ("`stdout`, `stderr`" names two).
    for (size_t open = names.find('`'); open != std::string::npos; open = names.find('`', open)) {
      size_t close = names.find('`', open + 1);
      if (close == std::string::npos) break;
      out[names.substr(open + 1, close - open - 1)] = fields;
      // Moves past the closing backtick, which would otherwise be taken as the opening one of the
      // next name.
      open = close + 1;
    }
  }
  return out;
}

TEST(EventCatalogue, OneEntryPerEventInOrder) {
  const auto& table = pc::event_catalogue();
  // Equal size and type i at index i together prove that no event is missing, doubled or out of
  // place.
  ASSERT_EQ(table.size(), size_t(pc::EV_COUNT));
  std::set<std::string> names;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].type, pc::EventType(i)) << table[i].name;
    EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name << " twice";
  }
}

TEST(EventCatalogue, DocumentationListsEveryTracedEventWithItsFields) {
  auto docs = documented_events(TRELMO_SOURCE_DIR "/docs/dospc.md");
  ASSERT_FALSE(docs.empty()) << "no event table found in docs/dospc.md";
  std::set<std::string> traced;
  for (const pc::EventInfo& e : pc::event_catalogue()) {
    if (!e.traced) {
      EXPECT_EQ(docs.count(e.name), 0u) << e.name << " is not traced but documented";
      continue;
    }
    traced.insert(e.name);
    auto it = docs.find(e.name);
    if (it == docs.end()) {
      ADD_FAILURE() << e.name << " is traced but not in docs/dospc.md";
      continue;
    }
    std::istringstream fields(e.fields);
    // The backticks are part of the search, so a field "x" is not found inside a documented `max`.
    for (std::string f; fields >> f;)
      EXPECT_NE(it->second.find("`" + f + "`"), std::string::npos) << e.name << ": field " << f << " not documented";
  }
  // The reverse check: names left over in the documentation, untraced events included, fail here.
  for (const auto& [name, fields] : docs) EXPECT_EQ(traced.count(name), 1u) << name << " is documented but no event";
}

}  // namespace
