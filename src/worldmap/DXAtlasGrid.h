#pragma once
// The grid-square progress files that the outside map loads: "Grid.wkd"
// (worked) and "Grid.cfm" (confirmed), two lines per recorded QSO (the field
// and the square of its locator), and "Clear", one empty line, in the
// program folder's "DXAtlas" folder. Lines end in CR LF.
//
// The two files are held as line buffers while open: recording appends to
// them, and "closing" writes each file whole to a temporary file that is then
// renamed over the old one, so the outside map never reads half a file.
#include <QString>

namespace DXAtlasModule {

struct GridFileState {
    QString AtlasFolder;        // "" while the outside map is not installed
    QString ClearFilePath;
    QString WorkedFilePath;
    QString ConfirmedFilePath;
    bool GridFilesOpen = false;
    QByteArray worked;          // what the open files hold
    QByteArray confirmed;
};
GridFileState& GridFiles();
void ResetGridFiles();

// Start-up with the outside map installed: the folder, created when missing,
// "Clear" written anew, the two paths set. False (reported) when the folder
// or "Clear" cannot be written.
bool InitializeGridFiles(const QString& programFolder);
// A fresh logged-QSO plot: both files emptied and held open.
void CreateGridFiles();
// One QSO's square: "W"/"R" to the worked file, "C"/"V" to the confirmed one.
void RecordGridProgress(const QString& gridSquare, const QString& status);
// Writes both files and has the outside map load them, worked first.
void UpdateGridProgress();
// Loads "Clear", removing every mark.
void ClearGrid();

// Writes data to path through a temporary file in the same folder and a
// rename; false when any step fails (the old file is then left as it was).
bool WriteFileAtomically(const QString& path, const QByteArray& data);
// Fault injection: the n-th step of those writes from now (1 = the next; the
// steps are open, write and commit, for each file) fails, once or from then
// on; a failed write has written half of the data. n = 0 switches it off.
void FailFileStepForTests(int n, bool persistent = false);
bool FileStepFailedForTests();  // since the last FailFileStepForTests

}  // namespace DXAtlasModule
