#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The control a label with this text is attached to, anywhere below `root`:
// how the framework's own panels (the audio device selector) name their boxes.
inline juce::Component* findControlLabelled (juce::Component& root, const juce::String& labelText)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == labelText)
            if (auto* attached = label->getAttachedComponent())
                return attached;
        if (auto* found = findControlLabelled (*child, labelText))
            return found;
    }
    return nullptr;
}

inline juce::ComboBox* findBoxLabelled (juce::Component& root, const juce::String& labelText)
{
    return dynamic_cast<juce::ComboBox*> (findControlLabelled (root, labelText));
}

inline juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}
