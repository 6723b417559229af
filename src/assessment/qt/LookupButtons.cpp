/*
 * Passes what is loaded at the moment of a click to one of two search programs. Both buttons end
 * in searchForInfo, which calls request_ anew each time and hands the answer to SearchForInfo.
 * installLookupDialogs separately fills the shared locate hook, so it serves all users of those
 * hooks.
 */
#include "assessment/qt/LookupButtons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include "controls/qt/AdvFileDialogs.h"
#include "platform/Paths.h"

namespace korva {

TLookupButtons::TLookupButtons(std::function<std::optional<LookupRequest>()> request,
                               QWidget* parent)
    : QWidget(parent), request_(std::move(request)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    lblSearch = new QLabel(QStringLiteral("Search:"), this);
    row->addWidget(lblSearch);
    VQbtn = new QPushButton(QStringLiteral("&Veltrum"), this);
    VQbtn->setObjectName(QStringLiteral("VQbtn"));
    VQbtn->setToolTip(QStringLiteral("Search Veltrum for related information"));
    VQbtn->setProperty("tag", 1);
    row->addWidget(VQbtn);
    NDbtn = new QPushButton(QStringLiteral("&NRX Database"), this);
    NDbtn->setObjectName(QStringLiteral("NDbtn"));
    NDbtn->setToolTip(QStringLiteral("Search NRX Database for related information"));
    NDbtn->setProperty("tag", 2);
    row->addWidget(NDbtn);
    connect(VQbtn, &QPushButton::clicked, this, [this] { searchForInfo(SearchProgram::Reader); });
    connect(NDbtn, &QPushButton::clicked, this, [this] { searchForInfo(SearchProgram::Database); });
}

LookupResult TLookupButtons::searchForInfo(SearchProgram program) {
    const std::optional<LookupRequest> request = request_ ? request_() : std::nullopt;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The pointer refers to the local `request`, which lives until this call has returned; null
    // stands for nothing loaded.
    const LookupResult result = SearchForInfo(program, request ? &*request : nullptr);
    QApplication::restoreOverrideCursor();
    return result;
}

// The buttons are handled in turn, and each one's letter joins `taken` before the next is checked.
// If "V" is taken and the first caption comes back as "V&eltrum", the second is checked against
// "VE". `taken` is a copy, so the caller's string stays as it was.
void TLookupButtons::keepLettersApart(std::string taken) {
    for (QPushButton* button : {VQbtn, NDbtn}) {
        const std::string caption = captionWithFreeLetter(button->text().toStdString(), taken);
        button->setText(QString::fromStdString(caption));
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        if (!letter.isEmpty()) {
            const int key = letter[0].key();
            // Qt's key codes for A to Z and 0 to 9 equal their ASCII codes, so the cast gives the
            // upper-case character.
            if (key >= Qt::Key_A && key <= Qt::Key_Z) taken += static_cast<char>(key);
            if (key >= Qt::Key_0 && key <= Qt::Key_9) taken += static_cast<char>(key);
        }
    }
}

void installLookupDialogs() {
    lookupHooksInUse().locate = [](const SearchProgramInfo& info, std::string& path) {
        TAdvOpenDialog dialog;
        dialog.setTitle(std::string("Find ") + info.displayName + ":");
        dialog.setFilter(std::string("(Applications)|") + info.fileName);
        dialog.InitialDir = platform::NativePath(platform::programFolder() + "..");
        // Cancelling leaves `path` unchanged.
        if (!dialog.Execute()) return false;
        path = dialog.FileName.bytes();
        return !path.empty();
    };
}

} // namespace korva
