#pragma once

#include "features/settings/models/language_option.h"

#include <tk/shell/rebuildable.h>
#include <tk/views/pressable.h>

#include <memory>

class AssetImage;
class CustomTextFormField;
class StorageService;

// The language field: the flag and the name of a language in a display-only field with an
// ellipsis at its end. The whole field is one tap target (and Enter or Space with the focus on
// it) that opens the language picker; picking a language shows it here, switches the console's
// locale at once and stores the choice for the next start.
//
// The field is given the current language's two-letter code once, when it is made; from then on
// it shows what was last picked, whatever it is handed later.
class SelectLanguage : public tk::Pressable, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kName = QStringLiteral("selectLanguage");
    static inline const QString kLanguageKey = QStringLiteral("languageSelectionKey");

    // The language pair: the code and the item number (the flag and the label).
    struct Pair {
        QString code;
        int item = 0;
        friend bool operator==(const Pair &, const Pair &) = default;
    };
    static Pair pairFor(const QString &code);

    explicit SelectLanguage(const QString &code, QWidget *parent = nullptr);
    ~SelectLanguage() override;

    Pair pair() const { return _pair; }
    QString flag() const;
    QString hintText() const;

    // Opens the picker and returns at once.
    void selectLanguage();
    void rebuild() override;

private:
    void _pick(const LanguageOption &option, std::shared_ptr<StorageService> storage);
    void _updateLanguage(const tk::Locale &locale, std::shared_ptr<StorageService> storage);
    void _show();

    Pair _pair;
    AssetImage *_flag;
    CustomTextFormField *_field;
};
