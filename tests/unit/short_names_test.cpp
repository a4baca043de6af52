// The short names of long host names: the basis DOS makes of a long name,
// the numbering within one directory, and that real names are never
// shadowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/short_names.h"

namespace {

using Names = std::vector<std::string>;

// The short names, as "SHORT=host" in the order given back.
Names assigned(const Names& host) {
  Names out;
  for (const pc::ShortName& s : pc::short_names_assign(host)) out.push_back(s.dos + "=" + s.host);
  return out;
}

TEST(ShortNames, TheBasisOfALongName) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"long file name.text", "LONGFI~1.TEX"},
      {"verylongname.txt", "VERYLO~1.TXT"},
      {"Read Me.txt", "README~1.TXT"},        // blanks go
      {"archive.tar.gz", "ARCHIV~1.GZ"},      // the last dot starts the extension
      {"a.b.c", "AB~1.C"},                    // the other dots go
      {".profile", "PROFIL~1"},               // leading dots go
      {"a+b=c.txt", "A_B_C~1.TXT"},           // characters DOS does not allow
      {"caf\xc3\xa9.txt", "CAF_~1.TXT"},      // one _ for a UTF-8 character
      {"x.toolong", "X~1.TOO"},
      {"...", "_~1"},
      {"my documents", "MYDOCU~1"},
  };
  for (const auto& c : cases) EXPECT_EQ(assigned({c.host}), Names{std::string(c.dos) + "=" + c.host}) << c.host;
}

TEST(ShortNames, NumbersFollowTheByteOrderAndSkipRealNames) {
  // Real DOS names (any case) keep theirs and are skipped; "." and ".."
  // and the valid names get none.
  Names dir = {"long file two.txt", "..", "LONGFI~1.TXT", ".", "long file one.txt", "other.txt", "longfi~3.txt"};
  EXPECT_EQ(assigned(dir), (Names{"LONGFI~2.TXT=long file one.txt", "LONGFI~4.TXT=long file two.txt"}));
  // The same contents in another order: the same names.
  Names shuffled = {"other.txt", "longfi~3.txt", "long file one.txt", "LONGFI~1.TXT", "long file two.txt"};
  EXPECT_EQ(assigned(shuffled), assigned(dir));
  EXPECT_EQ(pc::short_name_host(dir, "LONGFI~4.TXT"), "long file two.txt");
  EXPECT_EQ(pc::short_name_host(dir, "LONGFI~1.TXT"), "");  // a real name, not a short one
}

TEST(ShortNames, FromTheTenthOnTheNameIsCutShorter) {
  Names dir;
  for (int i = 0; i < 11; ++i) dir.push_back("report number " + std::string(1, char('a' + i)) + ".doc");
  Names got = assigned(dir);
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[0], "REPORT~1.DOC=report number a.doc");
  EXPECT_EQ(got[8], "REPORT~9.DOC=report number i.doc");
  EXPECT_EQ(got[9], "REPOR~10.DOC=report number j.doc");
  EXPECT_EQ(got[10], "REPOR~11.DOC=report number k.doc");
}

}  // namespace
