// Message boxes answered by clicking, file dialogs driven by typing, filters and edit boxes.
#include "lib/platform/qt/PlayerDialogServicesQt.h"

#include "engine/base/Log.h"
#include "tests/platform/qt/QtTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include <string>
#include <vector>

using player::FileDialogFilter;
using player::PlayerEditBoxServiceQt;
using player::PlayerFileDialogServiceQt;
using player::PlayerMessageBoxServiceQt;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// ---------------------------------------------------------------------------------------------
// Message box

struct MessageBoxCase {
    // The number handed to showMessageBox: 0 shows Ok, 1 Ok and Cancel, 2 Yes and No, 3 all of
    // Yes, No and Cancel. The rows with 7 and -1 expect the same as 0.
    int buttons;
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton pressed;
    // The answer depends on the button alone and not on the set it was shown in: Ok is 0, Cancel
    // 1, Yes 2 and No 3.
    int result;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MessageBoxCase; otherwise a failure prints the raw bytes of the case.
void PrintTo(const MessageBoxCase& c, std::ostream* os) {
    *os << "buttons " << c.buttons << ", answer " << c.result;
}

// The Qt fixture is the test base, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second testing::Test.
class MessageBoxTest : public player_test::QtFixture, public testing::WithParamInterface<MessageBoxCase> {};

TEST_P(MessageBoxTest, PressingAButtonGivesItsAnswer) {
    const MessageBoxCase& c = GetParam();
    QWidget window;
    PlayerMessageBoxServiceQt service(&window);
    tavik2d::LogCapture log;

    QMessageBox::StandardButtons shown;
    // No case expects NoIcon, so the comparison fails if the callback never ran.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    // The callback has to be set up first, because showMessageBox returns only when the box has
    // been answered. It captures by reference, so the variables above must outlive that call.
    player_test::whenModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->standardButtons();
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        // QMessageBox::button() gives null for a button the box does not have, so the pressed
        // button of each row must also be among its shown ones.
        box->button(c.pressed)->click();
    });
    int result = service.showMessageBox("Open File Error", "Only support config.json", c.buttons);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(title, "Open File Error");
    EXPECT_EQ(text, "Only support config.json");
    // ElementsAre demands exactly these two lines in this order, the request before the answer.
    // The text is compared literally, prefix included, so a change to the service's log wording
    // has to be made here too.
    EXPECT_THAT(log.lines(),
                ElementsAre("PlayerMessageBoxServiceWin::showMessageBox() - title = Open File Error, "
                            "message = Only support config.json",
                            "PlayerMessageBoxServiceWin::showMessageBox() - result = " +
                                std::to_string(c.result)));
}

const auto Ok = QMessageBox::Ok;
const auto Cancel = QMessageBox::Cancel;
const auto Yes = QMessageBox::Yes;
const auto No = QMessageBox::No;
const auto Question = QMessageBox::Question;
const auto Information = QMessageBox::Information;

INSTANTIATE_TEST_SUITE_P(ButtonSets, MessageBoxTest, testing::Values(
    MessageBoxCase{0, Ok, Information, Ok, 0},
    MessageBoxCase{1, Ok | Cancel, Question, Ok, 0},
    MessageBoxCase{1, Ok | Cancel, Question, Cancel, 1},
    MessageBoxCase{2, Yes | No, Question, Yes, 2},
    MessageBoxCase{2, Yes | No, Question, No, 3},
    MessageBoxCase{3, Yes | No | Cancel, Question, Yes, 2},
    MessageBoxCase{3, Yes | No | Cancel, Question, No, 3},
    MessageBoxCase{3, Yes | No | Cancel, Question, Cancel, 1},
    MessageBoxCase{7, Ok, Information, Ok, 0},
    MessageBoxCase{-1, Ok, Information, Ok, 0}),
    [](const testing::TestParamInfo<MessageBoxCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique. A minus sign is therefore spelled out: -1 with Ok becomes
        // "SetNegative_Ok", and 3 with No becomes "Set3_No".
        const char* pressed = info.param.pressed == Ok ? "Ok" : info.param.pressed == Cancel ? "Cancel"
                              : info.param.pressed == Yes ? "Yes" : "No";
        return "Set" + (info.param.buttons < 0 ? std::string("Negative") : std::to_string(info.param.buttons)) +
               "_" + pressed;
    });

class MessageBoxTextTest : public player_test::QtFixture {};

TEST_F(MessageBoxTextTest, MarkupIsShownAsText) {
    // The null parent also covers a service that has no window.
    PlayerMessageBoxServiceQt service(nullptr);
    // Starts at a value the test does not accept, so a callback that never runs cannot pass.
    Qt::TextFormat format = Qt::RichText;
    player_test::whenModal<QMessageBox>([&](QMessageBox* box) {
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    service.showMessageBox("t", "<b>D:/games/demo</b>", 0);
    // With plain text the tags appear literally; Qt's automatic detection could take a message
    // like this for rich text and swallow the tags.
    EXPECT_EQ(format, Qt::PlainText);
}

// ---------------------------------------------------------------------------------------------
// Filters

struct FilterCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* filter;
    std::vector<std::pair<std::string, std::string>> entries;  // label, patterns
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << '"' << c.filter << '"'; }

class FilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, CompactFilterBecomesTheDialogList) {
    std::vector<std::pair<std::string, std::string>> entries;
    // label() is compared together with the patterns because it combines the two: the description,
    // then the patterns in parentheses.
    for (const FileDialogFilter& f : player::parseFileDialogFilter(GetParam().filter))
        entries.emplace_back(f.label(), f.patterns);
    EXPECT_EQ(entries, GetParam().entries);
}

// A ";" separates groups, a "|" separates description from patterns, and commas between patterns
// become ";". So "Texts|*.txt;" gives the Texts group and then an empty one, whose label is the
// bare " ()". A wholly empty filter is the exception: it gives the All Files entry, not an empty
// group.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTest, testing::Values(
    FilterCase{"Empty", "", {{"All Files (*.*)", "*.*"}}},
    FilterCase{"OneGroup", "Texts|*.txt", {{"Texts (*.txt)", "*.txt"}}},
    FilterCase{"TheShellsFilter", "All Support File|config.json,*.tsd,*tsd;Project Config File|config.json;"
               "Tavik Studio File|*.tsd;Tavik Studio Binary File|*.tsb",
               {{"All Support File (config.json;*.tsd;*tsd)", "config.json;*.tsd;*tsd"},
                {"Project Config File (config.json)", "config.json"},
                {"Tavik Studio File (*.tsd)", "*.tsd"},
                {"Tavik Studio Binary File (*.tsb)", "*.tsb"}}},
    // A group without "|" describes itself; only the patterns lose their commas.
    FilterCase{"NoDescription", "*.png,*.jpg", {{"*.png,*.jpg (*.png;*.jpg)", "*.png;*.jpg"}}},
    // Further pieces after the patterns are ignored.
    FilterCase{"ExtraPieces", "Images|*.png|extra", {{"Images (*.png)", "*.png"}}},
    // Every ";" ends a group.
    FilterCase{"TrailingSeparator", "Texts|*.txt;", {{"Texts (*.txt)", "*.txt"}, {" ()", ""}}},
    FilterCase{"OnlySeparator", ";", {{" ()", ""}, {" ()", ""}}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(FileDialogFilterQt, NameFiltersUseQtPatternsAndSkipEmptyEntries) {
    // Qt separates patterns by spaces, so "config.json;*.tsd" becomes "config.json *.tsd". The
    // final ";" leaves an empty group that the parser keeps and this conversion drops. Parentheses
    // within a description stay, with the patterns in a pair of their own behind them.
    QStringList filters = player::toQtNameFilters(player::parseFileDialogFilter(
        "All Support File|config.json,*.tsd;Images (lossless)|*.png;"));
    EXPECT_EQ(filters, QStringList({"All Support File (config.json *.tsd)",
                                    "Images (lossless) (*.png)"}));
    // The pattern "*.*" turns into "*", since as a Qt wildcard it asks for a dot and could miss
    // files that have no extension.
    EXPECT_EQ(player::toQtNameFilters(player::parseFileDialogFilter("")),
              QStringList({"All Files (*)"}));
}

// ---------------------------------------------------------------------------------------------
// File dialogs

class FileDialogTest : public player_test::QtFixture {
protected:
    FileDialogTest() {
        // The tests reach into the dialog as a QFileDialog widget and look up its children, which
        // a native dialog would not offer.
        service.setUseNativeDialogs(false);
        for (const char* name : {"config.json", "main.lua", "b.lua", "notes.txt"}) {
            QFile file(folder.filePath(name));
            // Opening for writing is enough to create an empty file, and the QFile closes it on
            // leaving scope. The files must exist because the dialogs that open files accept only
            // existing names.
            file.open(QIODevice::WriteOnly);
        }
        QDir(folder.path()).mkdir("src");
    }

    std::string path(const char* name) { return folder.filePath(name).toStdString(); }

    // Types the text into the dialog's name box and accepts the dialog.
    static void typeAndAccept(QFileDialog* dialog, const QString& text) {
        // This is the object name Qt gives the line edit inside its own dialog, so the lookup
        // depends on Qt's internals; the check below catches a change of that name.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // As a user would: the box has the focus, so what is typed replaces the selection.
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        name->setText(text);
        // QFileDialog::accept() is protected, so it is invoked by name. Queuing it lets the
        // current callback return before the dialog closes.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }

    QTemporaryDir folder;
    QWidget window;
    // Declared after the window whose address it takes, so the window is built first and destroyed
    // later.
    PlayerFileDialogServiceQt service{&window};
    tavik2d::LogCapture log;
};

TEST_F(FileDialogTest, ChooseFileOpensAtTheFolderWithTheFiltersAndGivesTheFullPath) {
    QString title, directory;
    QStringList filters;
    player_test::whenModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        typeAndAccept(dialog, "config.json");
    });
    std::string chosen = service.chooseFile("Choose File", folder.path().toStdString(),
                                            "Project Config File|config.json;Scripts|*.lua");
    // Only the bare name was typed; the service returns it joined to the folder the dialog was
    // opened at.
    EXPECT_EQ(chosen, path("config.json"));
    EXPECT_EQ(title, "Choose File");
    EXPECT_EQ(directory, folder.path());
    EXPECT_EQ(filters, QStringList({"Project Config File (config.json)", "Scripts (*.lua)"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileDialogTest, ChooseFilesGivesEveryChosenPath) {
    player_test::whenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Several names are typed in the form Qt's name box uses for a multiple selection: each in
        // quotes, with a space between them.
        typeAndAccept(dialog, "\"main.lua\" \"b.lua\"");
    });
    std::vector<std::string> chosen = service.chooseFiles("Scripts", folder.path().toStdString(), "Scripts|*.lua");
    // The dialog's own file model loads asynchronously and may report a multiple selection in
    // either order; the service hands on whatever the dialog reports.
    EXPECT_THAT(chosen, UnorderedElementsAre(path("main.lua"), path("b.lua")));

    player_test::whenModal<QFileDialog>([&](QFileDialog* dialog) { typeAndAccept(dialog, "notes.txt"); });
    EXPECT_THAT(service.chooseFiles("One", folder.path().toStdString(), ""), ElementsAre(path("notes.txt")));
}

TEST_F(FileDialogTest, CancellingAnyDialogGivesNothingAndLogsNothing) {
    // Each call prepares the answer for one dialog, which is why it is repeated before every
    // service call below.
    auto cancel = [] {
        player_test::whenModal<QFileDialog>([](QFileDialog* dialog) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
    };
    cancel();
    EXPECT_EQ(service.chooseFile("t", folder.path().toStdString(), ""), "");
    cancel();
    EXPECT_TRUE(service.chooseFiles("t", folder.path().toStdString(), "").empty());
    cancel();
    EXPECT_EQ(service.saveFile("t", path("out.txt")), "");
    cancel();
    // An empty string stands for a cancelled dialog here as well, so callers must test for it
    // before using the path.
    EXPECT_EQ(service.chooseFolder("t", ""), "");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileDialogTest, SaveFileOffersThePathAndTakesANewName) {
    QString offered;
    player_test::whenModal<QFileDialog>([&](QFileDialog* dialog) {
        // The offered name has to be read before typeAndAccept overwrites it.
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        typeAndAccept(dialog, "saved.json");
    });
    // "saved.json" does not exist yet, so the dialog has no reason to ask about overwriting. The
    // new name replaces "notes.txt" within the same folder.
    EXPECT_EQ(service.saveFile("Save", path("notes.txt")), path("saved.json"));
    EXPECT_EQ(offered, "notes.txt");
}

TEST_F(FileDialogTest, ChooseFolderWithoutDirectoryOpensAtTheCurrentDirectory) {
    // The current directory belongs to the whole process, so it is remembered here and put back
    // right after the call, before other tests can be affected and before the temporary folder is
    // removed.
    QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QString directory;
    player_test::whenModal<QFileDialog>([&](QFileDialog* dialog) {
        directory = dialog->directory().absolutePath();
        typeAndAccept(dialog, "src");
    });
    std::string chosen = service.chooseFolder("Choose Folder", "");
    QDir::setCurrent(previous);
    EXPECT_EQ(directory, folder.path());
    EXPECT_EQ(chosen, path("src"));
}

// ---------------------------------------------------------------------------------------------
// Edit boxes

class EditBoxTest : public player_test::QtFixture {};

TEST_F(EditBoxTest, FieldsShowOverTheViewAtTruncatedRectangles) {
    QWidget view;
    view.resize(400, 300);
    // A child widget counts as visible only while its parents are shown, so without this the
    // isVisible() checks below could never be true.
    view.show();
    PlayerEditBoxServiceQt service(&view);
    QWidget* single = service.getSingleLineEdit();
    QWidget* multi = service.getMultiLineEdit();
    EXPECT_EQ(single->parentWidget(), &view);
    EXPECT_FALSE(single->isVisible());
    EXPECT_FALSE(multi->isVisible());

    // Each value is cut off on its own, not rounded: 10.9 becomes 10 and not 11, and the width
    // 100.7 becomes 100 whatever the fraction of the left edge.
    service.showSingleLineEditBox(tavik2d::Rect(10.9f, 20.2f, 100.7f, 30.5f));
    EXPECT_EQ(single->geometry(), QRect(10, 20, 100, 30));
    EXPECT_TRUE(single->isVisible());
    EXPECT_FALSE(multi->isVisible());

    service.showMultiLineEditBox(tavik2d::Rect(5, 6, 200, 120));
    EXPECT_EQ(multi->geometry(), QRect(5, 6, 200, 120));
    EXPECT_TRUE(multi->isVisible());

    // The font goes to both fields in one call, whichever of them is in use.
    service.setFont("DejaVu Sans", 18);
    EXPECT_EQ(single->font().family(), "DejaVu Sans");
    EXPECT_EQ(single->font().pointSize(), 18);
    EXPECT_EQ(multi->font().pointSize(), 18);

    // A size in view pixels: whole pixels, within one and what a screen shows; none keeps the
    // default size.
    const std::pair<float, int> pixelSizes[] = {{20.4f, 20}, {0.3f, 1}, {1e9f, 4096}};
    for (const auto& [pixels, expected] : pixelSizes) {
        service.setFontPixelSize("DejaVu Sans", pixels);
        EXPECT_EQ(single->font().pixelSize(), expected) << pixels;
        EXPECT_EQ(multi->font().pixelSize(), expected) << pixels;
    }
    // NaN has a case of its own because every ordered comparison with it is false, so a bare "<=
    // 0" check would let it through. The fields still carry 4096 from the loop above, so the first
    // round shows that the size really is reset.
    for (float none : {0.0f, -3.0f, std::nanf("")}) {
        service.setFontPixelSize("DejaVu Sans", none);
        // Compared with a fresh QFont and not with a number, since pixelSize() is -1 for a font
        // whose size is set in points.
        EXPECT_EQ(single->font().pixelSize(), QFont().pixelSize()) << none;
    }
}

TEST_F(EditBoxTest, AShownFieldReportsTheUsersEditsAndTheEndOfEditing) {
    QWidget view;
    view.resize(400, 300);
    view.show();
    PlayerEditBoxServiceQt service(&view);
    std::vector<std::string> reports;
    // The first handler gets the text after each edit. The second gets the final text when editing
    // ends, with a flag that is true only when the Return key ended it.
    service.setEditHandlers([&](const std::string& text) { reports.push_back("changed " + text); },
                            [&](const std::string& text, bool returned) {
                                reports.push_back((returned ? "return " : "ended ") + text);
                            });
    QLineEdit* single = service.getSingleLineEdit();

    service.setText("a");  // set by the caller: no change
    service.showSingleLineEditBox(tavik2d::Rect(0, 0, 100, 30));
    QTest::keyClicks(single, "bc");
    QTest::keyClick(single, Qt::Key_Return);
    // Each key gives one report with the full text so far. Return gives a single end report, and
    // hiding the field afterwards must not add an "ended abc".
    EXPECT_THAT(reports, ElementsAre("changed ab", "changed abc", "return abc"));
    EXPECT_FALSE(single->isVisible()) << "Return ends the editing";
    QTest::keyClicks(single, "d");
    EXPECT_EQ(reports.size(), 3u) << "a hidden field reports nothing";

    reports.clear();
    QPlainTextEdit* multi = service.getMultiLineEdit();
    service.setText("x");
    service.showMultiLineEditBox(tavik2d::Rect(0, 0, 100, 60));
    QTest::keyClicks(multi, "y");
    // Hiding a shown field also ends its editing, but with the flag false, hence "ended xy" and
    // not "return xy".
    service.hide();
    EXPECT_THAT(reports, ElementsAre("changed xy", "ended xy"));
    EXPECT_FALSE(multi->isVisible());
    service.hide();
    EXPECT_EQ(reports.size(), 2u) << "hiding again ends nothing";
}

TEST_F(EditBoxTest, FieldsGoWithTheServiceOrWithTheirView) {
    // A raw pointer, because the second half of the test deletes the view while the service is
    // still alive.
    auto* view = new QWidget();
    auto service = std::make_unique<PlayerEditBoxServiceQt>(view);
    // A QPointer turns null when its object is destroyed, so it shows whether the field is gone
    // without touching freed memory.
    QPointer<QWidget> single = service->getSingleLineEdit();
    // The view is still alive here, so it must be the service's own destructor that removes the
    // fields.
    service.reset();
    EXPECT_TRUE(single.isNull());

    service = std::make_unique<PlayerEditBoxServiceQt>(view);
    // Qt deletes a widget's children along with it, so the service loses both fields at this
    // point.
    delete view;
    // There is nothing left to show. The test passes if these calls, and the service's destructor
    // at the end of the scope, get by without the fields.
    service->showSingleLineEditBox(tavik2d::Rect(0, 0, 10, 10));
    service->setFont("DejaVu Sans", 12);
}

} // namespace
