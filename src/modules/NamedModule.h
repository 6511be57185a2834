#pragma once

#include <juce_core/juce_core.h>

// Every input and output module is one of these, so that its codecs, which
// are child components of the module, can find it by walking up the parent
// chain and name it in their log records.
class NamedModule
{
public:
    virtual ~NamedModule() = default;
    virtual juce::String getModuleName() const = 0;
};

// The receiver module (LTC, MTC or Art-Net input).
class ReceiverModule : public NamedModule
{
};

// The sender module (LTC, MTC, Art-Net or Ext output).
class SenderModule : public NamedModule
{
};
