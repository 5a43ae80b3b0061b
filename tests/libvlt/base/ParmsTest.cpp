/*
 * Checks how Parms parses sectioned key and value text and hands the values out. The tests build a
 * Parms from the fixture file or from text in the code, look keys up through operator(),
 * extractValues or all, and compare the results and, in many cases, what was written to standard
 * error. Many targets hold a recognisable value beforehand, so a failed lookup that touches them
 * shows. A capture has to be alive before the lookups whose messages it compares, and the
 * verbosity given when the Parms is built decides which messages appear.
 */
#include "StderrCapture.h"
#include "base/Parms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <iostream>
#include <sstream>
#include <string>

using vlt::Parms;

namespace {

const QString viewFile = QStringLiteral(VLT_FIXTURE_DIR "/parms/view.vltv");

using CerrCapture = vlt::test::StderrCapture;

// The value goes into the text as it stands, so it must not hold a line break. Verbosity 1 is
// enough for conversion errors to be reported, which the callers compare with errorLine.
Parms oneKey(const QString& value, int verbosity = 1)
{
  return Parms::fromText("[S]\nK: " + value + "\n", verbosity);
}

// Holds the complete line with its line break, because the tests compare it with the whole
// captured text: a second message or a missing one fails as well.
std::string errorLine(const char* value)
{
  return std::string("Parms::operator():Error getting value for key [S]K value ") + value + "\n";
}

using Vec3u = vlt::Vector<3, unsigned>;

Vec3u vec3u(unsigned x, unsigned y, unsigned z) { return Vec3u(x, y, z); }

}

TEST(ParmsFile, RepeatedSectionsMergeAndRepeatedKeysKeepFileOrder)
{
  const Parms parms(viewFile);

  // An empty prefix lists the sections in order of first appearance. Main is listed once although
  // the file opens it twice.
  EXPECT_EQ(parms.sections(""), QStringList({"Main", "Labels", "Colors", "Stack:First", "Process", "Stack:Second",
                                             "Tasks"}));
  EXPECT_EQ(parms.sections("Stack"), QStringList({"Stack:First", "Stack:Second"}));
  // Section names are matched with regard to case, so the lower-case prefix finds nothing.
  EXPECT_TRUE(parms.sections("stack").isEmpty());

  // Keys of both [Main] blocks are in one section.
  QString version, contrast;
  EXPECT_TRUE(parms("Main", "VLTVersion", version));
  EXPECT_TRUE(parms("Main", "Contrast", contrast));
  EXPECT_EQ(version, "2.0");
  EXPECT_EQ(contrast, "1.5");

  // A repeated key gives the full list through extractValues but its last value through a single
  // lookup: 512 and 1024 here, then 1024 alone.
  QStringList slices;
  ASSERT_TRUE(parms.extractValues("Main", "Slices", slices));
  EXPECT_EQ(slices, QStringList({"512", "1024"}));
  unsigned last = 0;
  EXPECT_TRUE(parms("Main", "Slices", last));
  EXPECT_EQ(last, 1024u);

  QStringList names;
  ASSERT_TRUE(parms.extractValues("Process", "ProcessName", names));
  EXPECT_EQ(names, QStringList({"Mesh/System/Open", "Stack/Filters/Blur", "Stack/Filters/Broken"}));

  // Values after the first ':' stay whole; an empty value is a value; comments go; UTF-8 decoded.
  QStringList strings;
  ASSERT_TRUE(parms.extractValues("Process", "ParmString", strings));
  EXPECT_EQ(strings, QStringList({"C:/a:b.txt", "", "2"}));
  QString stackFile, meshFile;
  EXPECT_TRUE(parms("Stack:First", "StackFile", stackFile));
  EXPECT_EQ(stackFile, QString::fromUtf8("/data/gewebe µm.tif"));
  EXPECT_TRUE(parms("Stack:First", "MeshFile", meshFile));
  EXPECT_EQ(meshFile, "http://host/x.mesh");
  double brightness = 0;
  EXPECT_TRUE(parms("Main", "Brightness", brightness));
  EXPECT_DOUBLE_EQ(brightness, 0.1);

  // Absent section or key: false, target untouched.
  QStringList untouched{"keep"};
  // Three ways to miss: a key absent from an existing section, an absent section, and a key that
  // exists in Main but is asked for under Colors. The last shows that a lookup does not fall back
  // to another section.
  EXPECT_FALSE(parms.extractValues("Main", "NoSuchKey", untouched));
  EXPECT_FALSE(parms.extractValues("NoSuchSection", "Slices", untouched));
  EXPECT_FALSE(parms.extractValues("Colors", "Slices", untouched));
  EXPECT_EQ(untouched, QStringList{"keep"});
}

TEST(ParmsFile, MissingOrUnreadableFileIsEmptyAndCreatesNothing)
{
  const QString missing = QDir::current().absoluteFilePath("absent.vltv");
  const QString folder = QDir::current().absoluteFilePath("folder.vltv");
  // mkdir returns false for a folder that already exists, so the test needs a working directory
  // without folder.vltv.
  ASSERT_TRUE(QDir().mkdir(folder));

  // A path to nothing, a path that exists but is a directory, and a null name must all end as an
  // empty Parms.
  for(const QString& name : {missing, folder, QString()}) {
    // Set up before the constructor, since at verbosity 3 opening the file may already report
    // something. The text is not compared here.
    CerrCapture cerr;
    Parms parms(name, 3);
    EXPECT_TRUE(parms.sections("").isEmpty()) << name.toStdString();
    unsigned u = 7;
    EXPECT_FALSE(parms("Main", "Slices", u));
    EXPECT_EQ(u, 7u);
  }
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ParmsFile, LineSyntax)
{
  struct Case
  {
    const char* line;
    const char* key;
    const char* value; // nullptr: the key is not there
  };
  // In these rows a double slash starts a comment at the start of the line or after a blank or
  // tab. Inside a word it belongs to the value, which keeps the address in the Url row whole.
  const Case cases[] = {
    {"Key: value", "Key", "value"},
    {"  Key  :   padded value  ", "Key", "padded value"},
    {"Key:no blank", "Key", "no blank"},
    {"Key: a: b : c", "Key", "a: b : c"},
    {"Stagger: 0 // Steele", "Stagger", "0"},
    {"LayerSegs: 6 2 6\t// Endodermis", "LayerSegs", "6 2 6"},
    {"Url: http://host//path", "Url", "http://host//path"},
    {"// Key: commented out", "Key", nullptr},
    {"   // Key: indented comment", "Key", nullptr},
    {"Crlf: value\r", "Crlf", "value"},
    {"no colon here", "no colon here", nullptr},
  };
  for(const Case& c : cases) {
    const Parms parms = Parms::fromText(QString("[S]\n") + c.line + "\n");
    QStringList values;
    const bool found = parms.extractValues("S", c.key, values);
    EXPECT_EQ(found, c.value != nullptr) << c.line;
    // Both conditions are needed: a row with a null value that is found by mistake has already
    // failed above, and must not go on to build a string list from the null pointer.
    if(found && c.value) {
      EXPECT_EQ(values, QStringList{c.value}) << c.line;
    }
  }

  // Headers: trimmed, comment after them allowed; lines before the first header belong nowhere.
  const Parms parms = Parms::fromText("Early: 1\n  [ Main ]  // first\nA: 1\n[Other]\n[Main]\nB: 2\n");
  // The blanks inside the brackets are dropped, so both headers name the same section and A and B
  // are found together.
  EXPECT_EQ(parms.sections(""), QStringList({"Main", "Other"}));
  QString a, b, early;
  EXPECT_TRUE(parms("Main", "A", a));
  EXPECT_TRUE(parms("Main", "B", b));
  // The line before the first header cannot be reached through an empty section name either.
  EXPECT_FALSE(parms("", "Early", early));
}

// Values are unescaped only in a file that carries the writers' mark; an older or hand-written
// file keeps a Windows path as it stands.
TEST(ParmsFile, EscapedValuesOnlyInAMarkedFile)
{
  // The path holds a backslash before n, t and r on purpose: taken for escapes, these pairs would
  // turn into control characters and the comparison would fail.
  const QString path = "C:\\new\\table\\r1";
  struct Case {
    const char* what;
    QString text;
    QString value;
  };
  // The mark counts for the whole file, not for its section: set in M, it also governs K in S. Its
  // value has to be true, in any case of letters; with "no" the path stays as written.
  const Case cases[] = {
    {"no mark", "[S]\nK: " + path + "\n", path},
    {"marked in another section", "[M]\n" + Parms::escapedMark() + "[S]\nK: " + Parms::escape("a\nb\\") + "\n", "a\nb\\"},
    {"mark of another value", "[S]\nEscapedValues: no\nK: " + path + "\n", path},
    {"mark in any case", "[S]\nEscapedValues: TRUE\nK: x\\ny\n", "x\ny"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parms p = Parms::fromText(c.text);
    QString value;
    ASSERT_TRUE(p("S", "K", value));
    // Decoding is a step of its own after the lookup. It goes through the same Parms, because the
    // mark in that text decides whether the value changes.
    EXPECT_EQ(p.decoded(value), c.value);
  }
  // The line break is part of the mark, which lets the second case above put it straight before
  // the next header.
  EXPECT_EQ(Parms::escapedMark(), "EscapedValues: true\n");
}

TEST(ParmsLookup, ConvertingLookups)
{
  struct Case
  {
    const char* text;
    bool ok;
  };
  {
    // Just the words true and false are accepted, in any case of letters. This is stricter than
    // stringToBool, which also takes "yes" and "1".
    const Case cases[] = {{"true", true}, {"TRUE", true}, {"False", true}, {"yes", false}, {"1", false}, {"", false}};
    for(const Case& c : cases) {
      CerrCapture cerr;
      // Both start values are tried so that a successful read is seen to write its result.
      // Starting from false alone, "False" would pass even if v were never assigned.
      for(const bool start : {false, true}) {
        bool v = start;
        EXPECT_EQ(oneKey(c.text)("S", "K", v), c.ok) << c.text;
        if(c.ok)
          EXPECT_EQ(v, QString(c.text).toLower() == "true") << c.text;
        else
          EXPECT_EQ(v, start) << c.text;
      }
      // The inner loop makes two lookups per text, hence two error lines for a refused one.
      EXPECT_EQ(cerr.text(), c.ok ? "" : errorLine(c.text) + errorLine(c.text)) << c.text;
    }
  }
  {
    struct IntCase
    {
      const char* text;
      bool ok;
      int expected;
    };
    // "1.5" is refused rather than cut to 1, and the 99 put in before the lookup survives each
    // refusal.
    const IntCase cases[] = {{"12", true, 12}, {"-3", true, -3}, {"1.5", false, 99}, {"x", false, 99}, {"", false, 99}};
    for(const IntCase& c : cases) {
      CerrCapture cerr;
      int v = 99;
      EXPECT_EQ(oneKey(c.text)("S", "K", v), c.ok) << c.text;
      EXPECT_EQ(v, c.expected) << c.text;
      EXPECT_EQ(cerr.text(), c.ok ? "" : errorLine(c.text)) << c.text;
    }
  }
  {
    struct DoubleCase
    {
      const char* text;
      bool ok;
      double expected;
    };
    // The whole text must be a number, so "1.5 mm" fails. The stream reader tested further down is
    // laxer and takes 7 from "7 rest".
    const DoubleCase cases[] = {{"1e-07", true, 1e-07}, {"-2.5", true, -2.5}, {"1024", true, 1024},
                                {"1.5 mm", false, 9}, {"", false, 9}};
    for(const DoubleCase& c : cases) {
      CerrCapture cerr;
      double v = 9;
      EXPECT_EQ(oneKey(c.text)("S", "K", v), c.ok) << c.text;
      EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
      EXPECT_EQ(cerr.text(), c.ok ? "" : errorLine(c.text)) << c.text;
    }
  }
  // Verbosity 0 keeps even errors quiet; the result stays false.
  CerrCapture cerr;
  int v = 5;
  EXPECT_FALSE(oneKey("bad", 0)("S", "K", v));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(cerr.text(), "");
}

// Covers types read through a text stream: unsigned numbers, vectors and matrices. Unlike the int
// and double lookups above, this reader ignores text left over after the last component it needs.
TEST(ParmsLookup, TypedReaderThroughTextStream)
{
  {
    struct Case
    {
      const char* text;
      bool ok;
      unsigned expected;
    };
    // Base from the prefix, as a text stream reads unsigned numbers.
    const Case cases[] = {{"42", true, 42}, {"0x1F", true, 31}, {"010", true, 8}, {"  7 rest", true, 7},
                          {"abc", false, 5}, {"", false, 5}};
    for(const Case& c : cases) {
      CerrCapture cerr;
      unsigned v = 5;
      EXPECT_EQ(oneKey(c.text)("S", "K", v), c.ok) << c.text;
      EXPECT_EQ(v, c.expected) << c.text;
      EXPECT_EQ(cerr.text(), c.ok ? "" : errorLine(c.text)) << c.text;
    }
  }
  {
    // The value is above 4294967295, the largest 32-bit unsigned number, so a reader that went
    // through a narrower type would return something else.
    unsigned long v = 0;
    EXPECT_TRUE(Parms(viewFile)("Main", "CudaHoldMem", v));
    EXPECT_EQ(v, 123456789012ul);
  }
  {
    struct Case
    {
      const char* text;
      bool ok;
      Vec3u expected;
    };
    // Components the text does not reach keep their contents; a bad component fails the whole read.
    const Case cases[] = {
      {"2048", true, vec3u(2048, 2, 3)},     {"4 5", true, vec3u(4, 5, 3)},  {"4   5 6", true, vec3u(4, 5, 6)},
      {"4 5 6 7", true, vec3u(4, 5, 6)},     {"x", false, vec3u(1, 2, 3)},   {"4 x 6", false, vec3u(1, 2, 3)},
    };
    for(const Case& c : cases) {
      CerrCapture cerr;
      // Starts from 1, 2, 3 each time, which tells kept components from read ones: "4 5" gives 4,
      // 5, 3. With "4 x 6" even the good 4 is not stored, so a failed read never leaves a
      // half-written vector.
      Vec3u v = vec3u(1, 2, 3);
      EXPECT_EQ(oneKey(c.text)("S", "K", v), c.ok) << c.text;
      for(size_t i = 0; i < 3; ++i)
        EXPECT_EQ(v[i], c.expected[i]) << c.text << " component " << i;
      EXPECT_EQ(cerr.text(), c.ok ? "" : errorLine(c.text)) << c.text;
    }
  }
  {
    using Mat4 = vlt::Matrix<4, 4, double>;
    // Fills with -1, a number the partial text below does not contain, so an element that was not
    // read can be told from one that was.
    const auto filled = [] {
      Mat4 m;
      for(size_t i = 0; i < 4; ++i)
        for(size_t j = 0; j < 4; ++j)
          m(i, j) = -1;
      return m;
    };
    Mat4 m = filled();
    EXPECT_TRUE(oneKey("1 2 3 4 5 6 7 8")("S", "K", m));
    // Numbers fill the matrix row by row. For k = 7 the element is (1, 3) and holds 8; for k = 8
    // it is (2, 0), which the eight numbers no longer reach, and is still -1.
    for(size_t k = 0; k < 16; ++k)
      EXPECT_EQ(m(k / 4, k % 4), k < 8 ? double(k + 1) : -1.0) << k;

    Mat4 full = filled();
    EXPECT_TRUE(oneKey("1 0 0 0 0 1 0 0 0 0 1 0 0 0 -1000 1e-07")("S", "K", full));
    // The fifteenth number lands in row 3, column 2, which confirms the row order on a full
    // matrix.
    EXPECT_EQ(full(3, 2), -1000.0);
    EXPECT_EQ(full(3, 3), 1e-07);

    CerrCapture cerr;
    Mat4 bad = filled();
    EXPECT_FALSE(oneKey("1 2 q")("S", "K", bad));
    // 1 and 2 parse before q fails, yet element (0, 0) is still -1: the target is written after
    // the whole read has succeeded.
    EXPECT_EQ(bad(0, 0), -1.0);
    EXPECT_EQ(cerr.text(), errorLine("1 2 q"));
  }
}

// Steps through the verbosity levels 0 to 3. The repeated-key warning appears from 2 on and the
// missing-key error from 3 on; neither changes what the lookups return.
TEST(ParmsLookup, RepeatedKeyWarningAndMissingKeyByVerbosity)
{
  const QString text = "[S]\nK: 1\nK: 2\n";
  const std::string warning = "Parms::operator():Warning multiple value for key [S]K, last one used.\n";
  const std::string missing = "Parms::operator():Error key not found [S]None\n";
  for(int verbosity = 0; verbosity <= 3; ++verbosity) {
    Parms parms = Parms::fromText(text, verbosity);
    CerrCapture cerr;
    unsigned u = 0;
    int i = 0;
    QString s;
    // Three target types, because each lookup has to take the last value and give its own warning.
    EXPECT_TRUE(parms("S", "K", u));
    EXPECT_TRUE(parms("S", "K", i));
    EXPECT_TRUE(parms("S", "K", s));
    EXPECT_EQ(u, 2u);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(s, "2");
    EXPECT_FALSE(parms("S", "None", i));
    // At verbosity 2 the expected text is the warning three times; at 3 the missing-key line
    // follows, in the order of the calls.
    EXPECT_EQ(cerr.text(), (verbosity > 1 ? warning + warning + warning : "") + (verbosity > 2 ? missing : ""))
      << "verbosity " << verbosity;
  }
}

// Lookups with a default return true just when the value came from the text. On false the target
// holds the default, so it can be used either way.
TEST(ParmsLookup, ReadersWithDefault)
{
  const std::string info = "Parms::operator()::Info key [S]None not found, using default value\n";
  const QString text = "[S]\nB: true\nD: 0.5\nI: -4\nU: 12\nL: 123456789012\nV: 7\nQ: text\nBad: oops\n";
  // Takes the values 1 and 3: at 1 conversion errors are reported without the info line, at 3 both
  // are.
  for(int verbosity = 1; verbosity <= 3; verbosity += 2) {
    Parms parms = Parms::fromText(text, verbosity);
    {
      CerrCapture cerr;
      bool b = false;
      double d = 0;
      int i = 0;
      unsigned u = 0;
      unsigned long l = 0;
      Vec3u v = vec3u(0, 0, 0);
      QString q;
      EXPECT_TRUE(parms("S", "B", b, false));
      EXPECT_TRUE(parms("S", "D", d, 1.0));
      EXPECT_TRUE(parms("S", "I", i, 1));
      EXPECT_TRUE(parms("S", "U", u, 1));
      EXPECT_TRUE(parms("S", "L", l, 1));
      EXPECT_TRUE(parms("S", "V", v, vec3u(1024, 1024, 1024)));
      EXPECT_TRUE(parms("S", "Q", q, "0.0"));
      EXPECT_TRUE(b);
      EXPECT_EQ(d, 0.5);
      EXPECT_EQ(i, -4);
      EXPECT_EQ(u, 12u);
      EXPECT_EQ(l, 123456789012ul);
      // A present key is read over the current contents, not over the default.
      EXPECT_EQ(v[0], 7u);
      EXPECT_EQ(v[1], 0u);
      EXPECT_EQ(q, "text");
      EXPECT_EQ(cerr.text(), "");
    }
    {
      CerrCapture cerr;
      bool b = false;
      double d = 0;
      int i = 0;
      unsigned u = 0;
      unsigned long l = 0;
      Vec3u v = vec3u(0, 0, 0);
      // Starts with other text to show that the default replaces it, while a plain failed lookup
      // would have kept it.
      QString q = "old";
      EXPECT_FALSE(parms("S", "None", b, true));
      EXPECT_FALSE(parms("S", "None", d, 0.01));
      EXPECT_FALSE(parms("S", "None", i, 25));
      EXPECT_FALSE(parms("S", "None", u, 1024));
      EXPECT_FALSE(parms("S", "None", l, 0));
      EXPECT_FALSE(parms("S", "None", v, vec3u(1024, 1024, 1024)));
      EXPECT_FALSE(parms("S", "None", q, "0.0"));
      EXPECT_TRUE(b);
      EXPECT_EQ(d, 0.01);
      EXPECT_EQ(i, 25);
      EXPECT_EQ(u, 1024u);
      EXPECT_EQ(l, 0ul);
      EXPECT_EQ(v[2], 1024u);
      EXPECT_EQ(q, "0.0");
      // Only the info line: the plain lookup stays quiet about a key that has a default.
      std::string expected;
      if(verbosity > 2)
        for(int n = 0; n < 7; ++n)
          expected += info;
      EXPECT_EQ(cerr.text(), expected) << "verbosity " << verbosity;
      // The flag reads true after the seven lookups, so none of them leaves it switched off for
      // later calls.
      EXPECT_TRUE(parms.checkExist);
    }
    {
      // A value that does not convert gets its error line and the default.
      CerrCapture cerr;
      unsigned u = 0;
      bool b = false;
      Vec3u v = vec3u(0, 0, 0);
      EXPECT_FALSE(parms("S", "Bad", u, 20));
      EXPECT_FALSE(parms("S", "Bad", b, true));
      EXPECT_FALSE(parms("S", "Bad", v, vec3u(1024, 1024, 1024)));
      EXPECT_EQ(u, 20u);
      EXPECT_TRUE(b);
      EXPECT_EQ(v[1], 1024u);
      const std::string bad = "Parms::operator():Error getting value for key [S]Bad value oops\n";
      const std::string badInfo = "Parms::operator()::Info key [S]Bad not found, using default value\n";
      std::string expected;
      // Each lookup writes its error and then its info line, so at verbosity 3 the two alternate;
      // at verbosity 1 the text is three error lines.
      for(int n = 0; n < 3; ++n)
        expected += bad + (verbosity > 2 ? badInfo : "");
      EXPECT_EQ(cerr.text(), expected) << "verbosity " << verbosity;
    }
  }
}

TEST(ParmsLists, AllReadersInFileOrder)
{
  Parms parms(viewFile, 3);

  // Colours: up to four floats over zeros; a value that does not parse is skipped.
  {
    CerrCapture cerr;
    // Five elements beforehand and three afterwards: the list read replaces the old contents, and
    // its length is the number of values that parsed.
    std::vector<vlt::Color<float>> colors(5);
    ASSERT_TRUE(parms.all("Labels", "Color", colors));
    ASSERT_EQ(colors.size(), 3u);
    const float expected[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 0}, {0.5f, 0.25f, 0.125f, 0.5f}};
    for(size_t c = 0; c < 3; ++c)
      for(size_t k = 0; k < 4; ++k)
        EXPECT_EQ(colors[c][k], expected[c][k]) << "colour " << c << " component " << k;
    EXPECT_EQ(cerr.text(), "Parms::all:Error reading key [Labels]Color with value red\n");
    EXPECT_TRUE(parms.checkExist);
  }
  // Counts: unsigned with base prefix; "many" dropped.
  {
    CerrCapture cerr;
    // The four nines must be gone afterwards, so the result is neither appended nor written over
    // the front of the old list.
    std::vector<unsigned> counts{9, 9, 9, 9};
    ASSERT_TRUE(parms.all("Process", "NumParms", counts));
    EXPECT_EQ(counts, std::vector<unsigned>({2, 1}));
    EXPECT_EQ(cerr.text(), "Parms::all:Error reading key [Process]NumParms with value many\n");
  }
  {
    std::vector<QString> strings;
    ASSERT_TRUE(parms.all("Process", "ParmString", strings));
    // For strings the empty value is kept as an element; there is no conversion that could drop
    // it.
    EXPECT_EQ(strings, std::vector<QString>({"C:/a:b.txt", "", "2"}));
    QStringList list{"old"};
    ASSERT_TRUE(parms.all("Process", "ParmName", list));
    EXPECT_EQ(list, QStringList({"File", "Mode", "Radius"}));
  }
  // Absent key: false, vector untouched, nothing reported even at verbosity 3.
  {
    // Calls the overload for every element type with a list that is already filled, since clearing
    // it before the key is found would otherwise go unnoticed.
    CerrCapture cerr;
    std::vector<unsigned> counts{9};
    std::vector<vlt::Color<float>> colors(2);
    std::vector<int> ints{9};
    std::vector<bool> bools{true};
    std::vector<QString> strings{"keep"};
    QStringList list{"keep"};
    EXPECT_FALSE(parms.all("Process", "None", counts));
    EXPECT_FALSE(parms.all("Process", "None", colors));
    EXPECT_FALSE(parms.all("Process", "None", ints));
    EXPECT_FALSE(parms.all("Process", "None", bools));
    EXPECT_FALSE(parms.all("Process", "None", strings));
    EXPECT_FALSE(parms.all("Nowhere", "None", list));
    EXPECT_EQ(counts, std::vector<unsigned>{9});
    EXPECT_EQ(colors.size(), 2u);
    EXPECT_EQ(ints, std::vector<int>{9});
    EXPECT_EQ(bools, std::vector<bool>{true});
    EXPECT_EQ(strings, std::vector<QString>{"keep"});
    EXPECT_EQ(list, QStringList{"keep"});
    EXPECT_EQ(cerr.text(), "");
    EXPECT_TRUE(parms.checkExist);
  }
}

// Reads two keys that alternate in one section, as parallel lists. A value that does not convert
// is left out without a placeholder, and all still returns true.
TEST(ParmsLists, CellLayerKeysWithTrailingComments)
{
  const QString text = "[Main]\n"
                       "// Layer 1\n"
                       "Stagger: 0 // Steele\n"
                       "LayerMake: true // Epidermis\n"
                       "Stagger: 3\n"
                       "LayerMake: FALSE\n"
                       "Stagger: two\n"
                       "LayerMake: maybe\n"
                       "Stagger: -1\n";
  // Skipped values are reported at 3 but not at 1, unlike a single lookup, which reports a failed
  // conversion at 1 already.
  for(int verbosity : {1, 3}) {
    Parms parms = Parms::fromText(text, verbosity);
    CerrCapture cerr;
    std::vector<int> stagger{5};
    std::vector<bool> make{false, false, false, false};
    ASSERT_TRUE(parms.all("Main", "Stagger", stagger));
    ASSERT_TRUE(parms.all("Main", "LayerMake", make));
    // Four Stagger lines give three values: "two" is dropped and -1 moves from fourth to third
    // place, so a position in the list need not match the layer in the text.
    EXPECT_EQ(stagger, std::vector<int>({0, 3, -1}));
    EXPECT_EQ(make, std::vector<bool>({true, false}));
    EXPECT_EQ(cerr.text(), verbosity > 2 ? "Parms::all:Error reading key [Main]Stagger with value two\n"
                                           "Parms::all:Error reading key [Main]LayerMake with value maybe\n"
                                         : "");
  }
}
