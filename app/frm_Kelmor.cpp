// The main window: layout, start-up, closing and the handlers.
#include "app/frm_Kelmor.h"

#include "app/window_dialogs.h"
#include "app/window_frame.h"
#include "app/window_placement.h"
#include "files/settings.h"
#include "platform/picture/sampled_picture.h"
#include "platform/system/errors.h"
#include "platform/system/file_system.h"
#include "platform/system/ini_file.h"
#include "platform/system/paths.h"
#include "platform/ui/accessible_names.h"
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/file_list_box.h"
#include "platform/ui/focus_style.h"
#include "platform/ui/image_view.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/shown_name.h"
#include "platform/ui/side_browser.h"
#include "tile/compose_tile.h"
#include "tile/tile_file_name.h"
#include "tile/tile_grids.h"
#include "tile/tile_save.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>

TfrmKelmor* frmKelmor = nullptr;

using namespace kelmorite;

namespace {

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 573;

QFrame* panel(QWidget* parent, int left, int top, int width, int height, QFrame::Shadow shadow)
{
    auto* frame = new QFrame(parent);
    frame->setGeometry(left, top, width, height);
    frame->setFrameShape(shadow == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel);
    frame->setFrameShadow(shadow);
    frame->setLineWidth(1);
    frame->setMidLineWidth(0);
    return frame;
}

// A panel with a raised outer and a lowered inner bevel of one pixel each,
// and an image filling it inside them.
QFrame* bevelledPanel(QWidget* parent, int left, int top, int side)
{
    auto* outer = panel(parent, left, top, side, side, QFrame::Raised);
    auto* inner = panel(outer, 1, 1, side - 2, side - 2, QFrame::Sunken);
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    return outer;
}

// The design's sans serif at a character height in pixels (11 for the
// window's 8 points, 19 for the headings' 14 points at 96 dpi). Liberation
// Sans has the metrics of the sans serif the layout was drawn with, so every
// text fits its control; the program's set-up and package install it, and
// fontconfig substitutes the closest sans serif where it is missing.
QFont designFont(int pixelHeight)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

QLabel* heading(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    QFont font = designFont(19);
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();  // the size follows the text
    return label;
}

// A check box whose width follows its caption, as it does at its design size
// in the design's font.
QCheckBox* checkBox(const QString& caption, QWidget* parent, int left, int top, int designWidth, int height)
{
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(left, top, std::max(designWidth, box->sizeHint().width()), height);
    box->setChecked(true);
    return box;
}

// The grids of the previews and tiles at the resolution of every screen, so
// that the source preview stays sharp when the window moves to a screen of
// another scale.
std::vector<SampleGrid> previewGrids(const QWidget& view)
{
    std::vector<double> ratios{view.devicePixelRatioF()};
    for (const QScreen* screen : QGuiApplication::screens()) ratios.push_back(screen->devicePixelRatio());
    return PreviewGrids(view.width(), ratios);
}

template <typename Control>
Control* place(Control* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

// What a preview tells a screen reader: the picture it shows, by its file
// name, and its size in pixels. Qt raises a description change, so a reader
// that listens hears the new picture.
void describePreview(ui::ImageView& view, const QString& prefix, const std::string& path, int width, int height)
{
    const QString name = ui::shownName(path.substr(path.find_last_of('/') + 1));
    view.setAccessibleDescription(QStringLiteral("%1%2, %3 x %4 pixels").arg(prefix, name).arg(width).arg(height));
}

// An empty preview, and its description saying so.
void clearPreview(ui::ImageView& view)
{
    view.clear();
    view.setAccessibleDescription(QStringLiteral("No picture"));
}

}  // namespace

TfrmKelmor::TfrmKelmor(const Setup& setup, QWidget* parent) : QWidget(parent), setup_(setup)
{
    frmKelmor = this;
    ui::installAccessibleNames();
    ui::installFocusStyle();
    buildControls();
    app::frameWindow(*this);  // system menu and close only, at its fixed size
    connectHandlers();
    runGuarded([this] { FormCreate(this); });
}

TfrmKelmor::~TfrmKelmor()
{
    if (frmKelmor == this) frmKelmor = nullptr;
}

void TfrmKelmor::buildControls()
{
    setUpWindow();
    layOutControls();
    linkBrowsers();
    setFocusOrder();
    nameControls();
    suppressHints();
    placeOnScreen();
}

void TfrmKelmor::setUpWindow()
{
    setWindowTitle("Kelmorite v1.1.0.0");
    // The program's icon at the sizes desktops ask for, from the resources.
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/kelmorite-%1.png").arg(side), QSize(side, side));
    setWindowIcon(icon);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(designFont(11));
    setAcceptDrops(false);
}

// The layout table: every control at its design position, made in the
// design's order.
void TfrmKelmor::layOutControls()
{
    TePanelBG = panel(this, 0, 0, kClientWidth, kClientHeight, QFrame::Plain);
    TeButtonClose = place(new ui::Button("Close", TePanelBG), 704, 544, 75, 25);
    TePageControl1 = place(new QTabWidget(TePanelBG), 0, 0, 792, 537);
    TeTabSheet1 = new QWidget;
    TePageControl1->addTab(TeTabSheet1, "Resize Bitmap");
    QWidget* page = TeTabSheet1;

    TeRadioGroupSize = place(
        new ui::RadioGroup("Bitmap Resize (Width x Height)",
                           {"1 x 1 (68 x 68)", "1 x 2 (68 x 139)", "2 x 1 (139 x 68)", "2 x 2 (139 x 139)"}, page),
        208, 264, 209, 145);
    TeRadioGroupSize->setItemIndex(0);
    TePanelFrom = bevelledPanel(page, 208, 48, 209);
    ImageFrom = place(new ui::ImageView(ui::ImageView::Scaling::Stretch, TePanelFrom), 2, 2, 205, 205);
    TePanelTo = bevelledPanel(page, 632, 48, 143);
    ImageTo = place(new ui::ImageView(ui::ImageView::Scaling::Unscaled, TePanelTo), 2, 2, 139, 139);
    TeButtonDeleteFrom = place(new ui::Button("Delete Bitmap File", page), 208, 472, 209, 25);
    TeButtonDeleteTo = place(new ui::Button("Delete Bitmap File", page), 632, 472, 145, 25);
    TeButtonSave = place(new ui::Button("Save Resized Bitmap", page), 632, 232, 145, 25);
    TePanelView = bevelledPanel(page, 632, 264, 143);
    ImageView = place(new ui::ImageView(ui::ImageView::Scaling::Unscaled, TePanelView), 2, 2, 139, 139);
    Label1 = heading(page, "Original Bitmap", 208, 16);
    Label2 = heading(page, "Resized Bitmap", 632, 16);
    TeCheckBoxFilename = checkBox("Save With Resized Name", page, 632, 204, 142, 20);
    TeCheckBoxBG = checkBox("With 139 x 139 Background", page, 208, 444, 153, 20);
    ImageBG = place(new ui::ImageView(ui::ImageView::Scaling::Unscaled, page), 200, 280, 139, 139);
    ImageBG->setPicture(backgroundPicture());
    ImageBG->hide();
    // The directory lists' own moves show their errors as the handlers' do.
    TeDriveComboBoxFrom = place(new ui::DriveComboBox(page), 16, 24, 185, 19);
    TeDriveComboBoxTo = place(new ui::DriveComboBox(page), 440, 24, 185, 19);
    TeDirectoryListBoxFrom = place(new ui::DirectoryListBox(guard(), page), 16, 48, 185, 209);
    TeFileListBoxFrom = place(new ui::FileListBox(page), 16, 264, 185, 233);
    TeFileListBoxTo = place(new ui::FileListBox(page), 440, 264, 185, 233);
    TeDirectoryListBoxTo = place(new ui::DirectoryListBox(guard(), page), 440, 48, 185, 209);
}

// The browsers of each side follow one another (SideBrowser); the sides
// share nothing. Both start in the current directory.
void TfrmKelmor::linkBrowsers()
{
    sourceSide_ = new ui::SideBrowser(guard(), TeDriveComboBoxFrom, TeDirectoryListBoxFrom, TeFileListBoxFrom, this);
    targetSide_ = new ui::SideBrowser(guard(), TeDriveComboBoxTo, TeDirectoryListBoxTo, TeFileListBoxTo, this);
    for (ui::SideBrowser* side : {sourceSide_, targetSide_})
        runGuarded([&] { side->setDirectory(currentDirectory()); });
}

// The focus visits the controls in this order, not in screen order. The
// size group's items stand together; Tab stops only at the chosen one.
void TfrmKelmor::setFocusOrder()
{
    QWidget* const focusOrder[] = {TeButtonClose,
                                   TePageControl1->tabBar(),
                                   TeRadioGroupSize->item(0),
                                   TeRadioGroupSize->item(1),
                                   TeRadioGroupSize->item(2),
                                   TeRadioGroupSize->item(3),
                                   TeButtonDeleteFrom,
                                   TeCheckBoxFilename,
                                   TeButtonSave,
                                   TeButtonDeleteTo,
                                   TeCheckBoxBG,
                                   TeDriveComboBoxFrom,
                                   TeDriveComboBoxTo,
                                   TeDirectoryListBoxFrom,
                                   TeFileListBoxFrom,
                                   TeFileListBoxTo,
                                   TeDirectoryListBoxTo};
    for (std::size_t i = 0; i + 1 < std::size(focusOrder); ++i) setTabOrder(focusOrder[i], focusOrder[i + 1]);
    setTabOrder(focusOrder[std::size(focusOrder) - 1], focusOrder[0]);  // after the last, the first again
    for (auto* passive :
         std::initializer_list<QWidget*>{TePanelBG, TePanelFrom, TePanelTo, TePanelView, ImageFrom, ImageTo, ImageView,
                                         ImageBG, Label1, Label2, TeTabSheet1, TePageControl1})
        passive->setFocusPolicy(Qt::NoFocus);
    TePageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);
}

// Names that tell a screen reader each control's side and role; the check
// boxes and the other buttons are named by their captions. The previews
// describe the picture they show (describePreview).
void TfrmKelmor::nameControls()
{
    struct Named {
        QWidget* control;
        const char* name;
        const char* description;
    };
    for (const Named& n : std::initializer_list<Named>{
             {TeDriveComboBoxFrom, "Source drive", "The volume the source directories are on"},
             {TeDirectoryListBoxFrom, "Source directories", "Double click or Enter opens a directory"},
             {TeFileListBoxFrom, "Source files",
              "The pictures of the source directory; choosing one shows it and its tile"},
             {ImageFrom, "Source preview", nullptr},
             {TeRadioGroupSize, "Tile size", nullptr},
             {TeCheckBoxBG, nullptr, "Draws the tile on a 139 x 139 magenta canvas"},
             {TeButtonDeleteFrom, "Delete source file", "Deletes the chosen source file after asking"},
             {TeDriveComboBoxTo, "Target drive", "The volume the target directories are on"},
             {TeDirectoryListBoxTo, "Target directories",
              "Double click or Enter opens a directory; tiles are saved here"},
             {TeFileListBoxTo, "Target files", "The pictures of the target directory; choosing one shows it"},
             {ImageTo, "Tile preview", nullptr},
             {TeCheckBoxFilename, nullptr, "Names the saved tile after its size, such as NAME_1x1.Bmp"},
             {TeButtonSave, nullptr, "Saves the tile into the target directory"},
             {ImageView, "Target file view", nullptr},
             {TeButtonDeleteTo, "Delete target file", "Deletes the chosen target file after asking"},
             {TeButtonClose, nullptr, "Closes the window and keeps the settings"},
         }) {
        if (n.name != nullptr) n.control->setAccessibleName(QString::fromUtf8(n.name));
        if (n.description != nullptr) n.control->setAccessibleDescription(QString::fromUtf8(n.description));
    }
    // The previews start empty and say so.
    for (auto* preview : {ImageFrom, ImageTo, ImageView}) clearPreview(*preview);
}

// Hints are off: no tooltip ever shows (eventFilter).
void TfrmKelmor::suppressHints()
{
    for (auto* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Centred on the screen when first shown, its title bar always on it.
void TfrmKelmor::placeOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(app::centredPosition(screen->availableGeometry(), size()));
}

bool TfrmKelmor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis) return true;
    return QWidget::eventFilter(watched, event);
}

ui::ActionGuard TfrmKelmor::guard()
{
    return [this](ui::ActionRef action) { runGuarded(action); };
}

void TfrmKelmor::runGuarded(ui::ActionRef handler) noexcept
{
    try {
        handler();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        showError(&e);
    } catch (...) {
        showError(nullptr);
    }
}

void TfrmKelmor::showError(const std::exception* error) noexcept
{
    try {
        setup_.dialogs->showError(error != nullptr ? userMessage(*error) : kUnknownErrorText);
    } catch (...) {
        // No memory left even for the error box: the message is not lost.
        std::fputs("kelmorite: ", stderr);
        std::fputs(error != nullptr ? error->what() : kUnknownErrorText, stderr);
        std::fputc('\n', stderr);
    }
}

void TfrmKelmor::connectHandlers()
{
    auto bind = [this](auto* control, auto signal, void (TfrmKelmor::*handler)(QObject*)) {
        connect(control, signal, this, [this, control, handler] { runGuarded([&] { (this->*handler)(control); }); });
    };
    bind(TeButtonClose, &QPushButton::clicked, &TfrmKelmor::TeButtonCloseClick);
    bind(TeFileListBoxFrom, &ui::FileListBox::clicked, &TfrmKelmor::TeFileListBoxFromClick);
    bind(TeFileListBoxTo, &ui::FileListBox::clicked, &TfrmKelmor::TeFileListBoxToClick);
    bind(TeRadioGroupSize, &ui::RadioGroup::clicked, &TfrmKelmor::TeRadioGroupSizeClick);
    bind(TeCheckBoxBG, &QCheckBox::toggled, &TfrmKelmor::TeCheckBoxBGClick);
    bind(TeButtonSave, &QPushButton::clicked, &TfrmKelmor::TeButtonSaveClick);
    bind(TeButtonDeleteFrom, &QPushButton::clicked, &TfrmKelmor::TeButtonDeleteFromClick);
    bind(TeButtonDeleteTo, &QPushButton::clicked, &TfrmKelmor::TeButtonDeleteToClick);
}

void TfrmKelmor::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    runGuarded([&] { FormClose(this, mayClose); });
    closed_ = mayClose;
    if (mayClose)
        event->accept();
    else
        event->ignore();  // a refused settings write keeps the window open
}

void TfrmKelmor::TeButtonCloseClick(QObject*) { close(); }

// The controls that the settings are restored into and saved from.
class TfrmKelmor::SettingsControls final : public kelmorite::SettingsControls {
public:
    explicit SettingsControls(TfrmKelmor& window) : w_(window) {}
    bool backgroundOption() const override { return w_.TeCheckBoxBG->isChecked(); }
    // A change raises the check box's click, as the user's would.
    void setBackgroundOption(bool on) override { w_.TeCheckBoxBG->setChecked(on); }
    bool resizedNameOption() const override { return w_.TeCheckBoxFilename->isChecked(); }
    void setResizedNameOption(bool on) override { w_.TeCheckBoxFilename->setChecked(on); }
    std::string sourceDirectory() const override { return w_.sourceSide_->directory(); }
    void setSourceDirectory(const std::string& d) override { w_.sourceSide_->setDirectory(d); }
    std::string targetDirectory() const override { return w_.targetSide_->directory(); }
    void setTargetDirectory(const std::string& d) override { w_.targetSide_->setDirectory(d); }
    void setSourceDrive(const std::string& volume) override { w_.TeDriveComboBoxFrom->setDrive(volume); }
    void setTargetDrive(const std::string& volume) override { w_.TeDriveComboBoxTo->setDrive(volume); }

private:
    TfrmKelmor& w_;
};

void TfrmKelmor::FormCreate(QObject*)
{
    settings_ = std::make_unique<IniFile>(setup_.settingsPath, setup_.createSettingsDirectory);
    SettingsControls controls(*this);
    restoreSettings(*settings_, controls);
}

void TfrmKelmor::FormClose(QObject*, bool& mayClose)
{
    if (settings_) {
        SettingsControls controls(*this);
        saveSettings(settings_, controls);  // a refused write raises here: the window stays
    }
    mayClose = true;
    frmKelmor = nullptr;
}

void TfrmKelmor::PreviewResizedBitmap()
{
    const std::string path = TeFileListBoxFrom->selectedPath();
    if (!fileExists(path)) throw SilentAbort();
    // Read afresh every time, and only where the preview and the tiles sample
    // it; a load error keeps both previews.
    const auto grids = previewGrids(*ImageFrom);
    auto source = std::make_shared<const SampledPicture>(loadSampledPicture(path, grids));
    ImageFrom->setSource(source);
    describePreview(*ImageFrom, {}, path, source->width(), source->height());
    try {
        const int sizeChoice = TeRadioGroupSize->itemIndex();
        const Background background = TeCheckBoxBG->isChecked() ? Background::On : Background::Off;
        Tile tile{ComposeTile(*source, sizeChoice, background), path, sizeChoice};
        tile_ = std::move(tile);
        ImageTo->setPicture(tile_.picture);
        describePreview(*ImageTo, QStringLiteral("Tile of "), path, tile_.picture.width(), tile_.picture.height());
    } catch (...) {
        // Once the source is loaded, a failing composition leaves the previous tile.
    }
}

void TfrmKelmor::PreviewTargetBitmap()
{
    const std::string path = TeFileListBoxTo->selectedPath();
    if (!fileExists(path)) throw SilentAbort();
    // The view shows the picture at its own size from the top-left corner:
    // only that corner is read, with the full decode's errors and pixels.
    PictureCorner corner = loadPictureCorner(path, ImageView->width(), ImageView->height());
    if (corner.pixels.empty()) {
        clearPreview(*ImageView);
        return;
    }
    // The description gives the whole picture's size, from its header.
    ImageView->setPicture(std::move(corner.pixels));
    describePreview(*ImageView, {}, path, corner.width, corner.height);
}

void TfrmKelmor::TeFileListBoxFromClick(QObject*) { PreviewResizedBitmap(); }

void TfrmKelmor::TeFileListBoxToClick(QObject*) { PreviewTargetBitmap(); }

void TfrmKelmor::TeRadioGroupSizeClick(QObject*) { PreviewResizedBitmap(); }

void TfrmKelmor::TeCheckBoxBGClick(QObject*) { PreviewResizedBitmap(); }

void TfrmKelmor::TeButtonSaveClick(QObject*)
{
    // The file is named after the tile itself; with no tile, after the
    // selection as it is now (nothing is written then).
    const bool haveTile = !tile_.picture.empty();
    const std::string source = haveTile ? tile_.sourcePath : TeFileListBoxFrom->selectedPath();
    const int sizeChoice = haveTile ? tile_.sizeChoice : TeRadioGroupSize->itemIndex();
    const std::string target =
        BuildTileFileName(TeDirectoryListBoxTo->directory(), source,
                          TeCheckBoxFilename->isChecked() ? TileName::Resized : TileName::Plain, sizeChoice);
    saveTile(tile_, target);
    if (fileExists(target)) TeFileListBoxTo->reread();
}

void TfrmKelmor::TeButtonDeleteFromClick(QObject*) { deleteChosenFile(Side::Source); }

void TfrmKelmor::TeButtonDeleteToClick(QObject*) { deleteChosenFile(Side::Target); }

void TfrmKelmor::deleteChosenFile(Side side)
{
    ui::FileListBox& files = *(side == Side::Source ? TeFileListBoxFrom : TeFileListBoxTo);
    if (!confirmDeletion(*setup_.dialogs, files.selectedPath())) return;
    DeleteFileWithRetry(files.selectedPath(), *setup_.dialogs, setup_.deletion);
    files.reread();
    // What showed the file goes: the source's preview and its tile, or the view.
    if (side == Side::Source) {
        clearPreview(*ImageFrom);
        clearPreview(*ImageTo);
        tile_ = {};
    } else {
        clearPreview(*ImageView);
    }
}
