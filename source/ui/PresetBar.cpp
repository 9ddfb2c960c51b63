/*
 * Lets the user step through, pick, save and delete presets. The bar keeps a copy of the manager's
 * list, and an entry's combo box ID is its index in that copy plus one, so both must be rebuilt
 * together. The arrows only move the selection; the resulting change notification does the
 * loading. Saving and deleting each open a modal window whose result arrives later through a
 * guarded callback, which updates the manager, refreshes the list and closes the window.
 */
#include "ui/PresetBar.h"

#include "core/PresetManager.h"

namespace velunor
{
PresetBar::PresetComboBox::PresetComboBox() = default;
PresetBar::PresetComboBox::~PresetComboBox() = default;

// A right-click goes to the handler and does not open the list; without a handler it behaves like
// any other click.
void PresetBar::PresetComboBox::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && onRightClick)
    {
        onRightClick();
        return;
    }

    juce::ComboBox::mouseDown (event);
}

PresetBar::PresetBar (PresetManager& manager) : presetManager (manager)
{
    addAndMakeVisible (prevButton);
    addAndMakeVisible (presetCombo);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (saveButton);

    presetCombo.onChange = [this] { loadSelectedPreset(); };
    presetCombo.onRightClick = [this] { showDeleteDialog(); };
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    saveButton.onClick = [this] { showSaveDialog(); };

    // The refresh selects without notifying, so building the bar does not load a preset over the
    // current state.
    refreshPresetList();
}

PresetBar::~PresetBar() = default;

void PresetBar::resized()
{
    // Both ends are cut off first and the list takes the remainder: at a width of 400 it gets 280.
    auto area = getLocalBounds();
    prevButton.setBounds (area.removeFromLeft (24));
    area.removeFromLeft (4);
    saveButton.setBounds (area.removeFromRight (60));
    area.removeFromRight (4);
    nextButton.setBounds (area.removeFromRight (24));
    area.removeFromRight (4);
    presetCombo.setBounds (area);
}

// Rebuilds the list and selects the entry that carries the manager's current name. Notifications
// stay off throughout, since a refresh must not load anything.
void PresetBar::refreshPresetList()
{
    presets = presetManager.getAllPresets();
    presetCombo.clear (juce::dontSendNotification);

    const auto currentName = presetManager.getCurrentPresetName();
    bool factoryHeadingAdded = false, userHeadingAdded = false;
    int currentId = 0;

    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& entry = presets.getReference (i);

        // Each heading goes in once, before the first entry of its kind, so the grouping relies on
        // the order in which the manager returns entries. Headings take no ID and do not disturb
        // the index-plus-one rule.
        if (entry.isFactory && ! factoryHeadingAdded)
        {
            presetCombo.addSectionHeading ("FACTORY");
            factoryHeadingAdded = true;
        }
        else if (! entry.isFactory && ! userHeadingAdded)
        {
            presetCombo.addSectionHeading ("USER");
            userHeadingAdded = true;
        }

        presetCombo.addItem (entry.name, i + 1);

        // The last match wins, so a user preset is shown over a factory preset of the same name.
        if (entry.name == currentName)
            currentId = i + 1;
    }

    // With no matching name the first entry is displayed but not loaded.
    if (currentId > 0)
        presetCombo.setSelectedId (currentId, juce::dontSendNotification);
    else if (presetCombo.getNumItems() > 0)
        presetCombo.setSelectedId (presetCombo.getItemId (0), juce::dontSendNotification);
}

void PresetBar::stepPreset (int delta)
{
    const int count = presets.size();

    if (count == 0)
        return;

    // No selection counts as the first entry. Adding the count keeps the remainder from going
    // negative: with five presets, stepping back from index 0 gives (-1 + 5 + 0) % 5 + 1, which is
    // ID 5, the last one.
    const int id = presetCombo.getSelectedId();
    const int current = id > 0 ? id - 1 : 0;

    // The combo box notifies only on a change, so with a single entry nothing is reloaded.
    presetCombo.setSelectedId ((delta + count + current) % count + 1, juce::sendNotificationSync);
}

void PresetBar::loadSelectedPreset()
{
    const int id = presetCombo.getSelectedId();

    if (id > 0 && id <= presets.size())
        presetManager.loadPreset (presets.getReference (id - 1));
}

// Gives a copy of the selected entry, or nothing when there is no valid selection or the entry is
// a factory preset.
std::optional<PresetEntry> PresetBar::getDeletableSelection() const
{
    const int id = presetCombo.getSelectedId();

    if (id <= 0 || id > presets.size() || presets.getReference (id - 1).isFactory)
        return {};

    return presets.getReference (id - 1);
}

// Captures the window held at this moment, so the dialog must be created before this is called. A
// result is dropped if the bar is gone or if another window has since replaced this one.
juce::ModalComponentManager::Callback* PresetBar::makeDialogCallback (DialogHandler handler)
{
    return juce::ModalCallbackFunction::create (
        [bar = SafePointer<PresetBar> (this), window = SafePointer<juce::AlertWindow> (dialog.get()), handler] (int result)
        {
            if (bar != nullptr && bar->dialog.get() == window.getComponent())
                handler (*bar, window.getComponent(), result);
        });
}

juce::ModalComponentManager::Callback* PresetBar::makeSaveDialogCallback()
{
    // Two null pointers also pass the guard, so the window may be null here; the name is then
    // empty and nothing is saved.
    return makeDialogCallback ([] (PresetBar& bar, juce::AlertWindow* window, int result)
                               { bar.handleSaveDialogResult (result, window != nullptr ? window->getTextEditorContents ("name") : juce::String()); });
}

juce::ModalComponentManager::Callback* PresetBar::makeDeleteDialogCallback (const PresetEntry& entry)
{
    // The entry is captured by value, so the answer applies to the preset named in the question
    // even if the list changes meanwhile.
    return makeDialogCallback ([entry] (PresetBar& bar, juce::AlertWindow*, int result) { bar.handleDeleteDialogResult (result, entry); });
}

void PresetBar::showSaveDialog()
{
    dialog = std::make_unique<juce::AlertWindow> ("Save Preset", "Enter a name for this preset:", juce::MessageBoxIconType::NoIcon, nullptr);
    dialog->addTextEditor ("name", presetManager.getCurrentPresetName(), "Name:", false);
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The last argument tells JUCE not to delete the window on dismissal, because the unique
    // pointer owns it.
    dialog->enterModalState (true, makeSaveDialogCallback(), false);
}

// Cancelling or an empty name saves nothing, but the window is closed in every case.
void PresetBar::handleSaveDialogResult (int result, const juce::String& typedName)
{
    if (result == 1 && typedName.isNotEmpty())
    {
        presetManager.savePreset (typedName);
        refreshPresetList();
    }

    dialog.reset();
}

void PresetBar::showDeleteDialog()
{
    const auto entry = getDeletableSelection();

    if (! entry.has_value())
        return;

    constexpr auto beforeName = "Delete \"";
    constexpr auto afterName = "\"? This cannot be undone.";

    dialog = std::make_unique<juce::AlertWindow> ("Delete Preset", beforeName + entry->name + afterName,
                                                  juce::MessageBoxIconType::WarningIcon, nullptr);
    dialog->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->enterModalState (true, makeDeleteDialogCallback (*entry), false);
}

void PresetBar::handleDeleteDialogResult (int result, const PresetEntry& entry)
{
    if (result == 1)
    {
        presetManager.deletePreset (entry);
        // The rebuild removes the deleted entry and renumbers those after it.
        refreshPresetList();
    }

    dialog.reset();
}
} // namespace velunor
