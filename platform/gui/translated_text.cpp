/*
 * Looks up texts through Qt's translation system and loads the catalogue that answers those
 * lookups. Code page 437 texts are turned into UTF-8 first, since that is the form the lookup
 * takes. Until install_translation has succeeded, lookups normally give back their source text.
 */
#include "platform/gui/translated_text.h"

#include "platform/cp437.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

QString translated_text(const char* context, std::string_view cp437_text) {
    const std::string source = utf8_from_cp437(cp437_text);
    return QCoreApplication::translate(context, source.c_str());
}

std::string translated_cp437(const char* context, std::string_view cp437_text) {
    const std::string source = utf8_from_cp437(cp437_text);
    const QString shown = QCoreApplication::translate(context, source.c_str());
    // An unchanged text returns the caller's own bytes, so it never depends on the conversion back
    // from UTF-8.
    if (shown == QString::fromStdString(source)) {
        return std::string(cp437_text);
    }
    return cp437_from_utf8(shown.toStdString());
}

std::string translated_utf8(const char* context, const char* utf8_text) {
    return QCoreApplication::translate(context, utf8_text).toStdString();
}

bool install_translation(const QString& name) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    const QString program_dir = QCoreApplication::applicationDirPath();
    const QStringList places = {
        program_dir + QStringLiteral("/translations"),
        program_dir + QStringLiteral("/../share/") + name + QStringLiteral("/translations"),
    };
    for (const QString& place : places) {
        // The application owns the translator that loads; one that fails is deleted before the
        // next folder is tried.
        auto* translator = new QTranslator(app);
        if (translator->load(QLocale(), name, QStringLiteral("_"), place)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}
