#include "platform/gui/translated_text.h"

#include "platform/cp437.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <vector>

QString translated_text(const char* context, std::string_view cp437_text) {
    const std::string source = utf8_from_cp437(cp437_text);
    return QCoreApplication::translate(context, source.c_str());
}

std::string translated_cp437(const char* context, std::string_view cp437_text) {
    const std::string source = utf8_from_cp437(cp437_text);
    const QString shown = QCoreApplication::translate(context, source.c_str());
    if (shown == QString::fromStdString(source)) {
        return std::string(cp437_text);
    }
    return cp437_from_utf8(shown.toStdString());
}

std::string translated_utf8(const char* context, const char* utf8_text) {
    return QCoreApplication::translate(context, utf8_text).toStdString();
}

std::string filled_in(std::string_view text, std::initializer_list<std::string_view> arguments) {
    const std::vector<std::string_view> args(arguments);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            static_cast<size_t>(text[i + 1] - '1') < args.size()) {
            out += args[static_cast<size_t>(text[i + 1] - '1')];
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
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
        auto* translator = new QTranslator(app);
        if (translator->load(QLocale(), name, QStringLiteral("_"), place)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}
