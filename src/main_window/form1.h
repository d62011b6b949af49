#pragma once

#include <QMainWindow>

#include <functional>
#include <optional>

#include "editor/command_runs.h"
#include "level/orientation.h"
#include "session/session.h"
#include "tileset/tile_ops.h"
#include "widgets/command_actions.h"
#include "widgets/question.h"

class ElidedLabel;
class GuideWindow;
class MessagesWindow;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QUrl;
class PictureBox;
class SpinBox;
class FileOpenAction;

// The main window: path boxes, tileset pictures, tile code pickers and the
// menu from which every command is reached. A view of the session: its
// handlers read the controls and call the session, and it redraws what the
// session says has changed.
class TForm1 : public QMainWindow, private karvell::SessionObserver {
    Q_OBJECT
public:
    explicit TForm1(karvell::Session& session, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls under their form names. They belong to the window: others
    // may read and drive them (tests do), but only the window builds them.
    struct Ui {
        QMenuBar* MainMenu1 = nullptr;
        QMenu* File1 = nullptr;
        QMenu* Help1 = nullptr;
        QAction* About1 = nullptr;
        QAction* Exit1 = nullptr;
        QAction* Sourcelvl1 = nullptr;
        QAction* argetlvl1 = nullptr;
        QAction* Sourcetiles1 = nullptr;
        QAction* argettiles1 = nullptr;
        QAction* Swaptiles1 = nullptr;
        QObject* ActionList1 = nullptr;
        FileOpenAction* FileOpen1 = nullptr;
        FileOpenAction* FileOpen2 = nullptr;
        FileOpenAction* FileOpen3 = nullptr;
        FileOpenAction* FileOpen4 = nullptr;
        PictureBox* SourceEd = nullptr;
        PictureBox* DestEd = nullptr;
        QLineEdit* Edit1 = nullptr;
        QLineEdit* Edit2 = nullptr;
        SpinBox* SourceSpin = nullptr;
        SpinBox* DestSpin = nullptr;
        QAction* FileExit1 = nullptr;
        QCheckBox* CheckVal = nullptr;
        QMenu* Map1 = nullptr;
        QMenu* Mirror1 = nullptr;
        QMenu* Rotate901 = nullptr;
        QAction* MUpDown = nullptr;
        QAction* MLeftRight = nullptr;
        QAction* MRight = nullptr;
        QAction* MLeft = nullptr;
        QMenu* iles2 = nullptr;
        QMenu* Rotate902 = nullptr;
        QAction* TLeftRot = nullptr;
        QAction* TRightRot = nullptr;
        QMenu* Mirror2 = nullptr;
        QAction* TVertical1 = nullptr;
        QAction* THorizontal1 = nullptr;
        QAction* Check1 = nullptr;
        QMenu* Swap1 = nullptr;
        QAction* Reset1 = nullptr;
        QPushButton* SrcLvlBtn = nullptr;
        QPushButton* Button1 = nullptr;
        QLabel* Label1 = nullptr;
        QLabel* Label2 = nullptr;
        QAction* CopyfromLefttoRight1 = nullptr;
        QAction* EditSourceMap1 = nullptr;
        QAction* RemapTurnedTiles1 = nullptr;
        QAction* Translationtable1 = nullptr;
        QAction* Matchtilesbypicture1 = nullptr;
        QAction* Loadtable1 = nullptr;
        QAction* Savetable1 = nullptr;
        FileOpenAction* TableOpen1 = nullptr;
        FileOpenAction* TableSave1 = nullptr;
        QAction* UserGuide1 = nullptr;
        QMenu* EditMenu1 = nullptr;
        QAction* Undo1 = nullptr;
        QAction* Redo1 = nullptr;
        // The orientation the next swap applies, at the right of the status line.
        QLabel* Orientation1 = nullptr;
        // The last report, beside it: two lines, the whole of it in the message history.
        ElidedLabel* Message1 = nullptr;
        QMenu* RecentLevels1 = nullptr;
        QAction* Messages1 = nullptr;
    };
    const Ui& ui() const { return ui_; }

    // Shows a file in the desktop's viewer (the guide window's "Open in browser");
    // false when nothing could show it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Tests put their own in place of the desktop's viewer.
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    // The in-program guide window, once Help > User guide has made it.
    GuideWindow* guideWindow() const { return guideWindow_; }

    // Asked before the map's unsaved edits would go (closing the program,
    // "Edit Map"): true when they may. The editor answers (src/app).
    using EditsGuard = std::function<bool()>;
    void setEditsGuard(EditsGuard guard) { editsGuard_ = std::move(guard); }
    // Who answers the window's questions (the user, through a message box, unless a test answers).
    void setAsker(Asker asker) { asker_ = std::move(asker); }

    // The orientation toggles as the level readers take them.
    karvell::OrientationFlags orientationFlags() const;
    // The status line below the client area; every file command reports here,
    // and the message history keeps it.
    void showStatus(const QString& text);
    MessagesWindow* messagesWindow() const { return messages_; }
    QString statusText() const;
    // The checked state of an orientation toggle (the items carry it themselves,
    // so that the toolkit draws no check mark of its own beside the picture).
    static bool toggleChecked(const QAction* item);

public slots:
    void FormCreate();
    void FileOpen1Accept(const QString& path);
    // Asks whether a level's tileset may replace the chosen target tileset
    // (when it would); nothing when the user cancels.
    std::optional<karvell::Session::TilesetChoice> askTilesetChoice(bool wouldReplace, const QString& path,
                                                                    const QString& question);
    void FileOpen2Accept(const QString& path);
    void FileOpen3Accept(const QString& path);
    void FileOpen4Accept(const QString& path);
    void MUpDownClick();
    void MLeftRightClick();
    void MRightClick();
    void MLeftClick();
    void About1Click();
    void Reset1Click();
    void Swaptiles1Click();
    void SourceSpinChange();
    void DestSpinChange();
    void SourceEdMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DestEdMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void HorMirClick();
    void VertMirClick();
    void TLeftRotClick();
    void TRightRotClick();
    void CopyfromLefttoRight1Click();
    void EditSourceMap1Click();
    void Translationtable1Click();
    void Matchtilesbypicture1Click();
    void TableOpen1Accept(const QString& path);
    void TableSave1Accept(const QString& path);
    void UserGuide1Click();
    void Undo1Click();
    void Redo1Click();
    // Another window chose this source code (the table window's rows).
    void chooseSource(int code);
    // Another window stored a new target for this source code.
    void entryEdited(int code);
    // Everything this run's windows said, in a window of its own.
    void showMessages();
    // A level dropped on the editor: it becomes the source level and "Edit
    // Map" loads it, once unsaved edits may go.
    void openLevelForEditing(const QString& path);

signals:
    // "Edit Map" has loaded the grid: the editor window should show.
    void editMapRequested();
    // The main window is closing, and the program with it.
    void closing();
    // Swap > "Translation table...", with the current source code.
    void tableWindowRequested(int source);
    // The source picker's value changed.
    void sourceCodeChanged(int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildClientArea();
    void FormClose();
    void refreshSourceEd();
    void refreshDestEd();
    // The target box shows the table's entry for the current source code.
    void showEntryOfSource();
    // Return in a path box: what accepting the typed path in the dialog does.
    void acceptTypedPath(FileOpenAction* action, const QLineEdit* box);
    // A refusal of the pickers, or nothing to take a shown refusal away.
    void showPickerMessage(const std::string& text);
    void showReport(const karvell::Report& report);
    void transformTargetTiles(karvell::TileTransform transform);
    void setToolTips();
    void fillRecentLevels();

    void sourceTilesetChanged() override;
    void targetTilesetChanged() override;
    void pathsChanged() override;
    void flagsChanged() override;
    void translationHistoryChanged() override;
    void paintCodeChanged() override;

    karvell::Session& session_;
    karvell::MainCommands commands_;
    // The menu items of the command table (karvell::mainMenus()), by command id.
    CommandActions actions_;
    Ui ui_;
    QStatusBar* status_ = nullptr;
    QString pickerMessage_;
    // Set while the program itself sets the target box: what it shows then is
    // the table's entry, not a choice of the user's to refuse.
    bool quietPickers_ = false;
    UrlOpener openUrl_;
    GuideWindow* guideWindow_ = nullptr;  // made on the first Help > User guide
    EditsGuard editsGuard_;
    Asker asker_ = askWithMessageBox;
    MessagesWindow* messages_ = nullptr;  // made when first asked for
    // What the target box did to a number out of range, said with the entry it stored.
    QString clampNote_;
};
