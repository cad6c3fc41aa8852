#pragma once
// The one path of user-visible German texts into the current language.

#include <QString>
#include <cstdint>

extern uint8_t SprachIndex; // 0 German, 1 English, 2 French

struct TTranslation {
    QString DEString;
    QString UKString;
    QString FRString;
    int ID = 0;
};

// Low byte of [Sprache] Sprache in "SPRACHE.INI" of the program folder (0 when missing).
uint8_t ReadLanguageIndex();
void InitTranslations();   // builds the table once; further calls do nothing
void FreeTranslations();
bool TranslationsExist();
void AddTranslation(const QString& de, const QString& uk, const QString& fr);
int TranslationCount();

// Text of the current language; "??? <text>" + ">" when the text is not in the table.
QString Translate(const QString& text);
// One of three texts written side by side (captions, hints, messages), by SprachIndex; an index
// above 2 counts as French, as in Translate.
QString SprachText(const char* de, const char* en, const char* fr);

// A caption with numbers written with the decimal comma ("+/- 10,0 V"), as the current language
// writes them: English takes the point. Only a comma between two digits is a decimal comma.
QString SprachZahlText(const QString& Text);

// Installs Qt's translation for the language (0 German, 1 English, 2 and above French) in place of
// one installed before, and makes the language's locale (SprachLocale) the default, so Qt's own
// texts (message box buttons, file dialogs, file types) follow the program's. English needs none; false when the translation is not installed, and
// Qt's texts then stay English.
bool QtTexteLaden(uint8_t Sprache);
