#pragma once

#include "core/PresetEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace velunor
{
class PresetManager;

namespace test
{
    struct PresetBarTestAccess;
}

// The editor's strip for presets: "<", the list of factory and user presets, ">" and "SAVE".
// Picking an entry loads it; a right click on the list offers to delete the selected user preset.
// The bar owns its one open dialog, so closing the editor with a dialog open deletes it.
class PresetBar : public juce::Component
{
public:
    // A combo box whose right click goes to onRightClick instead of opening the list.
    struct PresetComboBox : public juce::ComboBox
    {
        PresetComboBox();
        ~PresetComboBox() override;

        void mouseDown (const juce::MouseEvent& event) override;

        std::function<void()> onRightClick;
    };

    explicit PresetBar (PresetManager& manager);
    ~PresetBar() override;

    void resized() override;

    void refreshPresetList();
    void stepPreset (int delta);
    void loadSelectedPreset();
    void showSaveDialog();
    void showDeleteDialog();

private:
    friend struct test::PresetBarTestAccess;

    // The user preset that a right click would offer for deletion: the selected entry, when it is
    // a user preset.
    std::optional<PresetEntry> getDeletableSelection() const;

    void handleSaveDialogResult (int result, const juce::String& typedName);
    void handleDeleteDialogResult (int result, const PresetEntry& entry);

    // JUCE answers a dialog after it is dismissed, and also after it was deleted while open (with
    // the bar, or when a new dialog replaced it). Only an answer from the dialog that the bar holds
    // when the callback is made, and still holds, reaches the bar.
    using DialogHandler = std::function<void (PresetBar&, juce::AlertWindow* window, int result)>;
    juce::ModalComponentManager::Callback* makeDialogCallback (DialogHandler handler);
    juce::ModalComponentManager::Callback* makeSaveDialogCallback();
    juce::ModalComponentManager::Callback* makeDeleteDialogCallback (const PresetEntry& entry);

    PresetManager& presetManager;
    juce::Array<PresetEntry> presets;
    juce::TextButton prevButton { "<" };
    PresetComboBox presetCombo;
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    std::unique_ptr<juce::AlertWindow> dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
} // namespace velunor
