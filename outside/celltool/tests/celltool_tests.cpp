// The table editor on the offscreen platform: cells of a 1-D and a 2-D
// variable edited through the table's model, values the type cannot hold
// refused, the edited copy read back, the callback codes.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "celltool.h"

namespace {

// Callback codes in order of arrival. The callback is a plain C function pointer, so its results
// go into namespace-level state, which SetUp clears before each test.
std::vector<int> g_codes;
bool g_destroy_in_callback = false;

// The code is stored before the editor is destroyed, so a test can still check it when the editor
// is gone. With the flag set, the test's own editor pointer dangles once this returns.
void remember(TE_editor *editor, int code)
{
  g_codes.push_back(code);
  if (g_destroy_in_callback) TE_destroy_table_editor(editor);
}

class Celltool : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    // QApplication keeps references to argc and argv for its whole life, so both must be static.
    static int argc = 1;
    static char name[] = "celltool_tests";
    static char *argv[] = {name, nullptr};
    // Qt allows one application object per process, so a repeated suite set-up reuses the existing
    // one.
    if (!qApp) new QApplication(argc, argv);
  }
  void SetUp() override
  {
    g_codes.clear();
    g_destroy_in_callback = false;
  }

  // Builds a descriptor whose unset fields are zero, so tables are editable unless a test sets
  // read_only. The axes are copied into a fixed array without a bounds check: pass at most
  // TE_MAX_COLUMNS.
  static TE_descriptor describe(int type, const void *values, std::vector<TE_column> axes)
  {
    TE_descriptor d{};
    d.title = "TESK Table Editor";
    d.ncolumns = static_cast<int>(axes.size());
    for (size_t k = 0; k < axes.size(); ++k) d.columns[k] = axes[k];
    d.type = type;
    d.values = values;
    d.width = 10;
    d.ndec = 2;
    d.callback = remember;
    return d;
  }

  // The table of the one editor window that is shown.
  static QTableView *table()
  {
    // Hidden top-level widgets are skipped, so a null result also means that no editor is on
    // screen. The first match wins, so tests keep one editor shown at a time.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible())
        if (auto *t = w->findChild<QTableView *>(QStringLiteral("te_table"))) return t;
    return nullptr;
  }
  // Returns the model's own verdict on the text. The table() result is used unchecked, so an
  // editor must be shown first.
  static bool edit(int row, int col, const char *text)
  {
    QAbstractItemModel *m = table()->model();
    return m->setData(m->index(row, col), QString::fromUtf8(text), Qt::EditRole);
  }
  static QString shown(int row, int col)
  {
    QAbstractItemModel *m = table()->model();
    return m->data(m->index(row, col), Qt::DisplayRole).toString();
  }
  // No events are processed between the click and the caller's checks, so the callback has to run
  // within click() itself.
  static void press(const char *name)
  {
    table()->window()->findChild<QPushButton *>(QString::fromUtf8(name))->click();
  }
};

const char *const kTimes[] = {"0.000", "1.000", "2.000"};
const char *const kRegions[] = {"North", "South"};

TEST_F(Celltool, OneDimensionalRealEditsReachTheCopyOnly)
{
  const float values[3] = {1.5f, 2.5f, 3.5f};
  TE_descriptor d = describe(TE_REAL, values, {{"Time", 3, kTimes}});
  TE_editor *e = TE_create_table_editor(&d);
  ASSERT_NE(e, nullptr);
  TE_show_table_editor(e);
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(table()->model()->rowCount(), 3);
  EXPECT_EQ(table()->model()->columnCount(), 1);
  EXPECT_EQ(table()->model()->headerData(1, Qt::Vertical).toString(), "1.000");
  EXPECT_EQ(shown(0, 0), "1.50");

  // Blanks around a number are accepted, and -7.25 is exact in binary, so the float holds it
  // without rounding.
  EXPECT_TRUE(edit(1, 0, " -7.25 "));
  float back[3];
  TE_get_data(e, back);
  EXPECT_FLOAT_EQ(back[1], -7.25f);
  EXPECT_FLOAT_EQ(values[1], 2.5f);  // the caller's values are not touched
  EXPECT_EQ(TE_get_data_count(e), 3);
  // Three floats of 4 bytes each.
  EXPECT_EQ(TE_get_data_size(e), 12);
  EXPECT_EQ(std::memcmp(TE_get_data_ptr(e), back, sizeof back), 0);

  press("te_apply");
  EXPECT_EQ(g_codes, std::vector<int>{TE_APPLY});
  TE_destroy_table_editor(e);
}

TEST_F(Celltool, TwoDimensionalIntegerTableAndRefusedValues)
{
  // 2 regions x 3 times, row-major: regions run down the rows.
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  TE_descriptor d = describe(TE_INTEGER, values, {{"Region", 2, kRegions}, {"Time", 3, kTimes}});
  TE_editor *e = TE_create_table_editor(&d);
  ASSERT_NE(e, nullptr);
  TE_show_table_editor(e);
  EXPECT_EQ(table()->model()->rowCount(), 2);
  EXPECT_EQ(table()->model()->columnCount(), 3);
  EXPECT_EQ(table()->model()->headerData(1, Qt::Vertical).toString(), "South");
  EXPECT_EQ(table()->model()->headerData(2, Qt::Horizontal).toString(), "2.000");

  // Row 1, column 2 of a three-column table is value 1 * 3 + 2 = 5, the last one in the copy read
  // back below.
  EXPECT_TRUE(edit(1, 2, "-60"));
  EXPECT_TRUE(edit(0, 1, "2147483647"));
  // 2147483648 is one above the largest int32_t, which was accepted just before. Every bad text
  // aims at value 0, which must still be 1 afterwards.
  for (const char *bad : {"x", "", "1.5", "2147483648", "3e", "1 2"}) EXPECT_FALSE(edit(0, 0, bad)) << bad;
  std::vector<int32_t> back(6);
  TE_get_data(e, back.data());
  EXPECT_EQ(back, (std::vector<int32_t>{1, 2147483647, 3, 4, 5, -60}));
  // The same through the C call, by value index; the reason of a refusal
  // shows under the table.
  EXPECT_EQ(TE_edit_cell(e, 3, "40"), 1);
  // Six values give the indices 0 to 5.
  EXPECT_EQ(TE_edit_cell(e, 6, "1"), 0);  // past the end
  EXPECT_EQ(TE_edit_cell(e, 0, "seven"), 0);
  EXPECT_NE(std::string(TE_get_message(e)).find("Not a whole number"), std::string::npos);
  EXPECT_EQ(table()->window()->findChild<QLabel *>("te_status")->text().toStdString(), TE_get_message(e));
  // Index 3 is row 1, column 0: the C call and the table's model edit the same copy.
  EXPECT_EQ(static_cast<const int32_t *>(TE_get_data_ptr(e))[3], 40);
  TE_destroy_table_editor(e);
}

TEST_F(Celltool, EachTypeKeepsToItsRange)
{
  struct Case {
    int type;
    const char *text;
    bool accepted;
  } cases[] = {
      {TE_BYTE, "255", true},   {TE_BYTE, "256", false},   {TE_BYTE, "-1", false},
      {TE_BOOLEAN, "1", true},  {TE_BOOLEAN, "2", false},  {TE_REAL, "1e39", false},
      {TE_REAL, "nan", false},  {TE_REAL, "3.4e38", true}, {TE_DOUBLE, "1e300", true},
      {TE_DOUBLE, "inf", false}, {TE_DOUBLE, "abc", false},
  };
  for (const Case &c : cases) {
    // All-zero bytes mean zero in every type tested, so one 8-byte buffer serves all cases.
    const double zeros[1] = {0};  // large enough for any one value
    TE_descriptor d = describe(c.type, zeros, {{"Value", 1, nullptr}});
    TE_editor *e = TE_create_table_editor(&d);
    ASSERT_NE(e, nullptr);
    TE_show_table_editor(e);
    // The largest float is about 3.403e38, so 3.4e38 just fits while 1e39 does not.
    EXPECT_EQ(edit(0, 0, c.text), c.accepted) << c.type << " " << c.text;
    if (!c.accepted) {
      double back = 0;
      // A type narrower than double fills only part of back, whose other bytes stay zero.
      // Comparing the whole double therefore also shows stray bytes that make it non-zero.
      TE_get_data(e, &back);
      EXPECT_EQ(back, 0.0);  // refused: the value stays, nothing beyond it written
    }
    // An editor left open could be the one table() finds in the next case.
    TE_destroy_table_editor(e);
  }
}

TEST_F(Celltool, ReadOnlyTablesAndBadDescriptors)
{
  const double values[2] = {1, 2};
  TE_descriptor d = describe(TE_DOUBLE, values, {{"Region", 2, kRegions}});
  d.read_only = 1;
  TE_editor *e = TE_create_table_editor(&d);
  TE_show_table_editor(e);
  EXPECT_FALSE(edit(0, 0, "5"));
  EXPECT_FALSE(table()->window()->findChild<QPushButton *>("te_apply")->isEnabled());
  TE_destroy_table_editor(e);

  TE_descriptor none = describe(TE_VOID, values, {{"Region", 2, kRegions}});
  EXPECT_EQ(TE_create_table_editor(&none), nullptr);
  TE_descriptor empty = describe(TE_DOUBLE, values, {{"Region", 0, nullptr}});
  EXPECT_EQ(TE_create_table_editor(&empty), nullptr);
  // 100000 * 100000 is 10^10 values, more than a 32-bit int can count and 80 GB as doubles. The
  // array holds only two, so the refusal must come before any copying.
  TE_descriptor huge = describe(TE_DOUBLE, values, {{"a", 100000, nullptr}, {"b", 100000, nullptr}});
  EXPECT_EQ(TE_create_table_editor(&huge), nullptr);
  EXPECT_EQ(TE_create_table_editor(nullptr), nullptr);
}

TEST_F(Celltool, ClosingCallsBackAndMayDestroyInsideTheCallback)
{
  const double values[2] = {1, 2};
  TE_descriptor d = describe(TE_DOUBLE, values, {{"Region", 2, kRegions}});
  g_destroy_in_callback = true;
  TE_editor *e = TE_create_table_editor(&d);
  TE_show_table_editor(e);
  // Fetched before closing, because table() finds only visible windows.
  QWidget *window = table()->window();
  window->close();
  // Exactly one code is expected: destroying the editor inside its callback must not report a
  // second close.
  EXPECT_EQ(g_codes, std::vector<int>{TE_CLOSED});
  // Lets events still queued for the closed window run while the test is watching.
  QApplication::processEvents();
  EXPECT_EQ(table(), nullptr);
}

}  // namespace
