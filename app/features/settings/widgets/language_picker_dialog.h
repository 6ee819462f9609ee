#pragma once

#include "features/settings/models/language_option.h"

#include <tk/shell/rebuildable.h>
#include <tk/views/pressable.h>

#include <QWidget>

#include <functional>
#include <memory>

class AssetImage;
class CustomText;
class StorageService;

namespace tk {
struct DialogOptions;
}

// One row of the picker: the language's flag before its name in the theme's small title style. A
// click picks it; the keyboard reaches the rows through the picker's arrows.
class LanguagePickerRow : public tk::Pressable {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    LanguagePickerRow(const LanguageOption &option, bool selected, std::function<void()> onTap,
                      QWidget *parent = nullptr);

    const LanguageOption &option() const { return _option; }
    // Drawn in the selected row style.
    bool isSelected() const { return _selected; }
    // The row the arrow keys are on: outlined.
    bool isCurrent() const { return _current; }
    void setCurrent(bool current);
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LanguageOption _option;
    bool _selected;
    bool _current = false;
    std::function<void()> _onTap;
    CustomText *_label;
};

// The language picker's content: the close icon at the right end of its top line, then the ten
// languages in the picker's order. A tap on a row hands its language and the store (read when the
// picker is built) to `onPick`; the close icon, Escape and a click outside close it with nothing
// changed. The arrow keys (and Home, End) move among the rows and Enter picks the one they are on
// (never a key's auto-repeat).
class LanguagePickerDialog : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    using OnPick = std::function<void(const LanguageOption &, std::shared_ptr<StorageService>)>;

    static inline const QString kCloseName = QStringLiteral("close");
    // The row drawn selected, whatever the current language.
    static constexpr int kSelectedItem = 6;
    static constexpr int kContentWidth = 250;
    static constexpr int kContentHeight = 600;
    static constexpr int kSidePadding = 32;

    explicit LanguagePickerDialog(OnPick onPick, QWidget *parent = nullptr);

    static tk::DialogOptions dialogOptions();
    QList<LanguagePickerRow *> rows() const { return _rows; }
    // The row the arrow keys are on, or -1 before the first key.
    int currentRow() const { return _current; }
    void rebuild() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _pick(int index);
    void _close();
    void _setCurrentRow(int index);

    OnPick _onPick;
    std::shared_ptr<StorageService> _storage;
    QList<LanguagePickerRow *> _rows;
    int _current = -1;
};
