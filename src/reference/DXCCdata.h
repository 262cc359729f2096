#pragma once
// The DXCC database window, loaded hidden at start-up for the whole run: its
// load opens the DXCC, LotW and IOTA databases and fills the entity lists,
// its unload closes them. It shows the counts and version of the database.
#include <QWidget>

class QLabel;
class QLineEdit;
class QCheckBox;

class DXCCdata : public QWidget {
    Q_OBJECT
public:
    enum class LoadResult { Ok, Missing, Locked };

    explicit DXCCdata(QWidget* parent = nullptr);
    ~DXCCdata() override;

    // Form_Load. Missing: the database messages were shown and
    // Reference::Hooks::endProgram called; Locked: shutdownProgram called.
    LoadResult Load();
    // Form_Unload: closes the IOTA, LotW and DXCC databases.
    void Unload();
    bool IsLoaded() const { return loaded_; }
    // Refills the labels from DXCCdataModule's editor state.
    void RefreshLabels();
    // The editor state changed: the loaded window, if any, refills its labels.
    static void StateChanged();

private:
    bool loaded_ = false;
    QLabel* masterCount_;
    QLabel* dxccCount_;
    QLabel* prefixCount_;
    QLabel* locationCount_;
    QLabel* settingsCount_;
    QLineEdit* currentVersion_;
    QLineEdit* newVersion_;
    QCheckBox* versionModifiedCheck_;
};
