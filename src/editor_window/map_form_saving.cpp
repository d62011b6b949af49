// TMapForm's Save, Save As and the question before unsaved edits go: the
// questions are the editor's (SaveFlow), asked here with the window's boxes.
#include "editor/save_flow.h"
#include "editor_window/map_form.h"
#include "editor_window/regions_ui.h"

void TMapForm::finish(karvell::SaveFlow& flow) {
    while (flow.need() != karvell::SaveFlow::Need::Nothing) {
        if (flow.need() == karvell::SaveFlow::Need::Tileset) {
            flow.tileset(regions_->chooseTileset().toStdString());
            continue;
        }
        const karvell::Question& question = flow.question();
        QStringList answers;
        for (const std::string& answer : question.answers) answers.append(QString::fromStdString(answer));
        const int chosen = ask_(this, {QString::fromStdString(question.text), answers});
        flow.answer(chosen < 0 ? answers.size() : static_cast<std::size_t>(chosen));
    }
    if (flow.report()) showReport(*flow.report());
}

void TMapForm::Save1Click() { saveMap(); }

bool TMapForm::saveMap() {
    karvell::SaveFlow flow = karvell::SaveFlow::save(session_);
    finish(flow);
    return flow.saved();
}

void TMapForm::SaveAs1Click() {
    const QString chosen = chooseSaveAs_(QString::fromStdString(session_.mapSavePath()));
    if (chosen.isEmpty()) return;
    karvell::SaveFlow flow = karvell::SaveFlow::saveAs(session_, chosen.toStdString());
    finish(flow);
}

bool TMapForm::offerToSave() {
    if (!session_.map().hasUnsavedEdits()) return true;
    if (isVisible()) {
        raise();
        activateWindow();
    }
    karvell::SaveFlow flow = karvell::SaveFlow::close(session_);
    finish(flow);
    // A save that was asked for and did not happen: its message stays in view.
    if (!flow.goOn() && flow.report()) showFromEditMap();
    return flow.goOn();
}
