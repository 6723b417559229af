#pragma once
// The look-up buttons of the answer form ("Search:" then "&Veltrum" and "&NRX Database") and the
// file dialog with which the user locates a program that is not where the settings say.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "assessment/KnowledgeLookup.h"

class QLabel;
class QPushButton;

namespace korva {

class TLookupButtons : public QWidget {
    Q_OBJECT
public:
    // `request` gives what is loaded now (nullopt when nothing is: the program then starts
    // without a request).
    TLookupButtons(std::function<std::optional<LookupRequest>()> request,
                   QWidget* parent = nullptr);

    QLabel* lblSearch = nullptr;
    QPushButton* VQbtn = nullptr; // Tag 1
    QPushButton* NDbtn = nullptr; // Tag 2

    // The buttons' click handler.
    LookupResult searchForInfo(SearchProgram program);

    // Gives each button an Alt letter that no other control of the window answers (`taken`,
    // upper-case letters): a button whose letter is taken moves its mark to the next free
    // letter of its caption.
    void keepLettersApart(std::string taken);

private:
    std::function<std::optional<LookupRequest>()> request_;
};

// Installs the locate dialog ("Find <name>:", starting in the parent of the program folder).
void installLookupDialogs();

} // namespace korva
