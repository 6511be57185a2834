/*
 * Keeps the board's cards in step with the workspace and turns mouse gestures into routings. The
 * constructor registers for workspace and routing callbacks and builds cards for the modules
 * already present. After that, cards are made and deleted only in those callbacks, while the add
 * and delete buttons go through the workspace. layoutCards places every card and records the
 * centres that the drag code and paint both use. mouseDrag decides on its first event whether a
 * new connection or a move of an existing routing begins. paint previews the drop from
 * insertIndex, and mouseUp recomputes the drop position and commits the change.
 */
#include "BaseComponent.h"

#include <algorithm>

#include "cards/BoardHost.h"
#include "cards/GeneratorComponent.h"
#include "cards/ORVReceiver.h"
#include "cards/ReceiverComponent.h"
#include "cards/RoutingRow.h"
#include "cards/SenderComponent.h"
#include "displays/Alert.h"
#include "model/ModuleNaming.h"

namespace
{
const juce::Colour boardColour { 0xff282828 };
constexpr int dropZoneHalfHeight = 125;
} // namespace

// Existing modules are passed to the same callbacks that later additions reach, so there is one
// path that builds cards.
BaseComponent::BaseComponent (BoardHost* ownerToUse, Workspace& workspaceToUse, juce::AudioDeviceManager* devices)
    : owner (ownerToUse)
    , workspace (workspaceToUse)
    , audioDeviceManager (devices)
{
    workspace.getRoutings().addListener (this);
    workspace.addListener (this);
    workspace.openDawLinkSocket();

    for (auto* button : { &addBar.generatorButton, &addBar.receiverButton, &addBar.orvButton, &addBar.senderButton })
        button->addListener (this);

    // The modules the workspace already holds.
    for (int i = 0; i < workspace.getNumInputs(); ++i)
        inputAdded (workspace.getInput (i));
    for (int i = 0; i < workspace.getNumOutputs(); ++i)
        outputAdded (workspace.getOutput (i));
}

BaseComponent::~BaseComponent()
{
    workspace.removeListener (this);
    workspace.getRoutings().removeListener (this);

    while (! outputs.isEmpty())
        outputs.removeLast();
    while (! inputCards.isEmpty())
        inputCards.removeLast();
}

//==============================================================================
juce::String BaseComponent::nextInputName (const juce::String& prefix) const
{
    return workspace.nextInputName (prefix);
}

juce::String BaseComponent::nextSenderName() const
{
    return workspace.nextOutputName();
}

LeftComponent* BaseComponent::addGenerator (const juce::String& name, int startMs, int timeMs, int displayMode)
{
    // The card is found by searching inputCards, so it is returned only once inputAdded has made
    // it; a null module gives null.
    return cardOf (workspace.addGenerator (name, startMs, timeMs, displayMode));
}

LeftComponent* BaseComponent::addReceiver (const ReceiverInput::Settings& settings)
{
    return cardOf (workspace.addReceiver (settings));
}

LeftComponent* BaseComponent::addDawLinkReader (const juce::String& name, int displayMode)
{
    return cardOf (workspace.addDawLinkInput (name, displayMode));
}

SenderComponent* BaseComponent::addSender (const WorkspaceOutput::Settings& settings)
{
    auto* output = workspace.addOutput (settings);
    // A refused output gives null and no card is added.
    return output != nullptr ? cardOf (*output) : nullptr;
}

LeftComponent* BaseComponent::addReceiver (const juce::String& name, int inputMode, int preRoll, int afterRoll)
{
    // Fields not named here keep the defaults of ReceiverInput::Settings.
    ReceiverInput::Settings settings;
    settings.name = name;
    settings.inputMode = inputMode;
    settings.preRoll = preRoll;
    settings.afterRoll = afterRoll;
    return addReceiver (settings);
}

SenderComponent* BaseComponent::addSender (const juce::String& name)
{
    WorkspaceOutput::Settings settings;
    settings.name = name;
    return addSender (settings);
}

void BaseComponent::inputAdded (WorkspaceInput& input)
{
    auto* card = new LeftComponent (this, input, audioDeviceManager);
    addAndMakeVisible (card);
    // The board listens to each card's delete button; buttonClicked maps that button back to its
    // card.
    card->deleteButton.addListener (this);
    inputCards.add (card);
    layoutCards();
}

void BaseComponent::inputRemoving (WorkspaceInput& input)
{
    // removeObject deletes the card. If no card hosts the input, cardOf returns null and nothing
    // is removed.
    inputCards.removeObject (cardOf (&input));
    // During deleteAllModules, clearing skips the per-card layout.
    if (! clearing)
        layoutCards();
}

void BaseComponent::outputAdded (WorkspaceOutput& output)
{
    auto* card = new SenderComponent (this, audioDeviceManager, output);
    card->deleteButton.addListener (this);
    addAndMakeVisible (card);
    outputs.add (card);
    layoutCards();
}

void BaseComponent::outputRemoving (WorkspaceOutput& output)
{
    outputs.removeObject (cardOf (output));
    if (! clearing)
        layoutCards();
}

void BaseComponent::dawLinkRead()
{
    // Only cards that host a DAW link reader refresh.
    for (auto* card : inputCards)
        if (auto* reader = card->getDawLinkReader())
            reader->showInstanceChanges();
}

void BaseComponent::deleteInputCard (LeftComponent* card)
{
    // Only the module is removed here; its card goes away when the workspace calls inputRemoving.
    if (auto* input = card != nullptr ? card->getInputModule() : nullptr)
        workspace.removeInput (*input);
}

void BaseComponent::deleteSender (SenderComponent* sender)
{
    // As with inputs, the sender card itself is deleted in outputRemoving.
    if (sender != nullptr)
        workspace.removeOutput (sender->getOutput());
}

void BaseComponent::deleteRouting (Routing* routing)
{
    if (routing != nullptr)
        workspace.getRoutings().remove (*routing);
}

void BaseComponent::deleteAllModules()
{
    // One layout for the whole board, not one per card (a full board has hundreds).
    clearing = true;
    workspace.clear();
    clearing = false;
    // The flag is reset first so that this final layout runs.
    layoutCards();
}

juce::Array<Routing*> BaseComponent::stackOf (const SenderComponent& sender) const
{
    return workspace.getRoutings().stackOf (sender.getEngine());
}

LeftComponent* BaseComponent::cardOf (const InputModule* module) const noexcept
{
    // A null module never matches, even against a card whose module is null.
    for (auto* card : inputCards)
        if (module != nullptr && card->getInputModule() == module)
            return card;
    return nullptr;
}

SenderComponent* BaseComponent::cardOf (const WorkspaceOutput& output) const noexcept
{
    for (auto* card : outputs)
        if (&card->getOutput() == &output)
            return card;
    return nullptr;
}

//==============================================================================
void BaseComponent::layoutCards()
{
    // Each add and remove ends in a layout, so name lists are refreshed here.
    if (owner != nullptr)
        owner->refreshModuleNameLists();

    inputAnchorX.clear();
    inputCentreY.clear();
    outputAnchorX.clear();
    outputCentreY.clear();

    for (int i = 0; i < inputCards.size(); ++i)
    {
        auto* card = inputCards[i];
        card->setBounds (10, columnTop + inputCardHeight * i, 350, inputCardHeight);
        card->centreY = inputCardHeight * i + inputCardHeight / 2;
        inputAnchorX.push_back (inputAnchorXPosition);
        inputCentreY.push_back (card->centreY);
    }

    for (int i = 0; i < outputs.size(); ++i)
    {
        auto* sender = outputs[i];
        sender->setBounds (outputColumnX + 25, columnTop + outputCardHeight * i, 400, outputCardHeight);
        sender->centreY = outputCardHeight * i + outputCardHeight / 2;
        outputAnchorX.push_back (outputColumnX);
        outputCentreY.push_back (sender->centreY);
    }

    const auto ownerHeight = owner != nullptr ? owner->getHeight() : 0;
    const auto height = std::max ({ ownerHeight - 104, outputs.size() * outputCardHeight, inputCards.size() * inputCardHeight });
    setSize (getWidth(), height);

    repaint();
    if (owner != nullptr)
        owner->repaint();
}

void BaseComponent::resized()
{
    // Output cards start 25 pixels right of this column and are 400 wide, so they end 25 pixels
    // from the board's right edge.
    outputColumnX = getWidth() - 450;
    layoutCards();
}

//==============================================================================
int BaseComponent::dropZoneOutputAt (juce::Point<int> p, bool requireRoom) const
{
    for (int j = 0; j < outputs.size(); ++j)
    {
        const auto centre = outputs[j]->centreY;
        const bool inside = p.x >= outputColumnX - 15 && p.x <= outputColumnX + 30 && p.y >= centre - dropZoneHalfHeight && p.y <= centre + dropZoneHalfHeight;

        if (inside && (! requireRoom || stackOf (*outputs[j]).size() <= SenderComponent::maximumRoutings - 1))
            return j;
    }
    return -1;
}

// The first drag event either starts a new connection from an input anchor, or picks a routing to
// move from an output's stack, or does nothing. Later events only record the pointer and repaint.
void BaseComponent::mouseDrag (const juce::MouseEvent& e)
{
    lastPointerX = e.x;
    lastPointerY = e.y;

    if (! connectingStarted && ! movingRouting)
    {
        for (int i = 0; i < inputCards.size(); ++i)
        {
            const auto ax = inputAnchorXPosition;
            const auto cy = inputCards[i]->centreY;
            // The anchor is the 20-pixel circle at x 368 and the card's centre, widened by 5
            // pixels on every side.
            if (e.x > ax - anchorTolerance && e.x < ax + anchorSize + anchorTolerance && e.y > cy - anchorTolerance && e.y < cy + anchorSize + anchorTolerance)
            {
                connectingStarted = true;
                connectingNewRouting = true;
                dragSourceInput = i;
                return;
            }
        }

        const auto j = dropZoneOutputAt ({ e.x, e.y }, false);
        if (j < 0)
            return;

        auto* sender = outputs[j];
        const auto stack = stackOf (*sender);
        const auto n = stack.size();
        const auto step = stepFor (n);
        // a is the offset from the zone's top. Slot k's circle is drawn from (k+1)·step to 20
        // pixels below it, so a remainder up to 24 hits a circle. With four routings, step is 50;
        // a of 110 gives 110 % 50 = 10, slot 110/50 − 1 = 1, the second routing.
        const auto a = e.y - (sender->centreY - dropZoneHalfHeight);

        if (a > step && a % step <= 24)
        {
            const auto slot = a / step - 1;
            if (slot >= 0 && slot < n)
            {
                // The routing's input card becomes the drag source, so the rubber line starts
                // there; if that input has no card, no move starts.
                const auto inputIndex = inputCards.indexOf (cardOf (stack[slot]->input));
                if (inputIndex >= 0)
                {
                    movingRouting = true;
                    dragSourceInput = inputIndex;
                    dragTargetOutput = j;
                    dragSourceSlot = slot;
                }
            }
        }
        return;
    }

    repaint();
}

void BaseComponent::mouseUp (const juce::MouseEvent& e)
{
    lastPointerX = e.x;
    lastPointerY = e.y;
    const juce::Point<int> p { e.x, e.y };

    if (connectingNewRouting)
    {
        // Only an output with room accepts the drop. The stack is counted with the new routing;
        // with two existing routings, n 3 gives 250/3 = 83, and a drop 100 pixels below the zone's
        // top inserts at index 1.
        const auto j = dropZoneOutputAt (p, true);
        if (j >= 0)
        {
            const auto n = stackOf (*outputs[j]).size() + 1;
            const auto index = n < 1 ? 0 : (p.y - outputs[j]->centreY + dropZoneHalfHeight) / (250 / n);
            insertIndex = index;
            connect (dragSourceInput, j, index);
        }
    }
    else if (movingRouting)
    {
        auto* sender = outputs[dragTargetOutput];
        const auto j = dropZoneOutputAt (p, false);

        // Dropped back on its own output, the routing changes place. Dropped anywhere else, on
        // another output or outside any zone, it is removed and its old stack is renumbered.
        if (j == dragTargetOutput)
        {
            const auto n = stackOf (*sender).size();
            insertIndex = n < 1 ? 0 : (p.y - sender->centreY + dropZoneHalfHeight) / (250 / n);
            moveRouting (dragTargetOutput, dragSourceSlot, insertIndex);
        }
        else if (const auto stack = stackOf (*sender); dragSourceSlot < stack.size())
        {
            workspace.getRoutings().remove (*stack[dragSourceSlot]);
            workspace.getRoutings().renumber (sender->getEngine());
        }
    }

    // Every release ends the gesture, so the next drag starts deciding afresh.
    connectingStarted = connectingNewRouting = movingRouting = false;
    repaint();
}

Routing* BaseComponent::connect (int inputIndex, int outputIndex, int dropIndex)
{
    // OwnedArray indexing gives null when out of range, so bad indices refuse the connection.
    auto* card = inputCards[inputIndex];
    auto* sender = outputs[outputIndex];
    if (card == nullptr || sender == nullptr)
        return nullptr;

    auto* module = card->getInputModule();
    const auto stack = stackOf (*sender);
    if (module == nullptr || stack.size() >= SenderComponent::maximumRoutings)
        return nullptr;

    // An input may feed a given output only once.
    for (auto* existing : stack)
        if (existing->input == module)
            return nullptr;

    auto& table = workspace.getRoutings();
    // The new colour is chosen against the colours of every routing in the table, not only this
    // output's.
    std::vector<RoutingColour> colours;
    for (int i = 0; i < table.size(); ++i)
        colours.push_back (table[i]->getColour());
    const auto colour = chooseRoutingColour (colours, juce::Random::getSystemRandom());

    Routing made;
    made.input = module;
    made.output = &sender->getEngine();
    made.inputName = card->getInputName();
    made.outputName = sender->getModuleName();
    made.red = colour.red;
    made.green = colour.green;
    made.blue = colour.blue;
    // The drop index becomes the routing's priority and is also the slot used on the engine below.
    made.priority = dropIndex;
    auto* routing = &table.add (made);

    const auto inputTime = module != nullptr ? module->currentTimeMs() : 0;

    // A stopped input is pushed and at once released, so that the output
    // lands on its time and then chooses again among the live ones.
    auto& engine = sender->getEngine();
    engine.pushInput (dropIndex, inputTime);
    if (! module->isLive())
    {
        engine.releaseInput (dropIndex);
    }
    else
    {
        engine.startInput (dropIndex);
        table.setActive (*routing, true);
    }

    table.renumber (engine);
    repaint();
    return routing;
}

void BaseComponent::moveRouting (int outputIndex, int slot, int newIndex)
{
    auto* sender = outputs[outputIndex];
    if (sender == nullptr)
        return;

    auto& table = workspace.getRoutings();
    // A refused move leaves the stack and the engine's choice as they were.
    if (! table.move (sender->getEngine(), slot, newIndex))
        return;

    // One choice after the move, whichever of its inputs are live.
    const auto stack = table.stackOf (sender->getEngine());
    if (std::any_of (stack.begin(), stack.end(), [] (const Routing* r)
                     { return r->input != nullptr && r->input->isLive(); }))
        sender->chooseActiveInput();
}

//==============================================================================
void BaseComponent::paint (juce::Graphics& g)
{
    // Input anchors are drawn as circles at each card's centre; the routing lines start at x 378,
    // the middle of these 20-pixel anchors.
    g.fillAll (boardColour);

    g.setColour (juce::Colours::white);
    for (auto* card : inputCards)
        g.drawEllipse ((float) inputAnchorXPosition, (float) card->centreY, (float) anchorSize, (float) anchorSize, 2.0f);

    const juce::Point<int> pointer { lastPointerX, lastPointerY };

    for (int j = 0; j < outputs.size(); ++j)
    {
        auto* sender = outputs[j];
        const auto centre = sender->centreY;
        const bool overZone = dropZoneOutputAt (pointer, false) == j;

        const auto stack = stackOf (*sender);
        // The drawn count differs from the real stack during a drag: one more while a new
        // connection hovers over a stack of at most four, and one fewer while a routing being
        // moved is dragged off its own zone.
        auto n = stack.size();
        const bool newHover = connectingNewRouting && overZone && n <= 4;
        const bool ownMove = movingRouting && dragTargetOutput == j;
        if (newHover)
            ++n;
        if (ownMove && ! overZone)
            --n;

        const auto step = stepFor (n);
        const bool hovering = newHover || (ownMove && overZone);

        if (hovering)
        {
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.fillRoundedRectangle ((float) (outputColumnX - 15), (float) (centre - dropZoneHalfHeight), 45.0f, 250.0f, 5.0f);
            // insertIndex is recomputed at every paint for the preview gap; jmax keeps the divisor
            // above zero for very long stacks.
            insertIndex = n < 1 ? 0 : (lastPointerY - centre + dropZoneHalfHeight) / juce::jmax (1, 250 / n);
        }

        // An output with no routings shows a single empty anchor at its centre.
        if (stack.isEmpty())
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse ((float) outputColumnX, (float) centre, (float) anchorSize, (float) anchorSize, 2.0f);
            continue;
        }

        int drawn = 0;
        for (int k = 0; k < stack.size(); ++k)
        {
            auto* routing = stack[k];
            if (ownMove && k == dragSourceSlot)
                continue;

            // While moving, the routing being moved is skipped and the others close up by counting
            // only those drawn; a hovering drop then opens a gap at insertIndex by pushing later
            // positions down one.
            auto position = ownMove ? drawn : k;
            if (hovering && position >= insertIndex)
                ++position;
            ++drawn;

            // With two routings the step is 83; position 0 is drawn 115 − 83 = 32 pixels above the
            // card's centre.
            const auto slotCentre = centre - 115 + (position + 1) * step;
            const auto* inputCard = cardOf (routing->input);
            const auto inputCentre = inputCard != nullptr ? inputCard->centreY : 0;

            g.setColour (RoutingRow::colourOf (*routing));
            g.drawLine (378.0f, (float) (inputCentre + 10), (float) (outputColumnX + 10), (float) slotCentre, 3.0f);
            g.drawEllipse ((float) outputColumnX, (float) (slotCentre - anchorSize / 2), (float) anchorSize, (float) anchorSize, 2.0f);
        }
    }
}

void BaseComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the child cards, so the rubber line from the source anchor to the pointer stays
    // visible while a gesture runs.
    if (! connectingStarted && ! movingRouting)
        return;

    auto* source = inputCards[dragSourceInput];
    if (source == nullptr)
        return;

    // A new connection is drawn white; a move takes the colour of the routing being carried.
    juce::Colour colour = juce::Colours::white;
    if (movingRouting)
        if (auto* sender = outputs[dragTargetOutput])
            if (const auto stack = stackOf (*sender); dragSourceSlot < stack.size())
                colour = RoutingRow::colourOf (*stack[dragSourceSlot]);

    g.setColour (colour);
    g.drawLine (378.0f, (float) (source->centreY + 10), (float) lastPointerX, (float) lastPointerY, 3.0f);
}

//==============================================================================
void BaseComponent::buttonClicked (juce::Button* button)
{
    // The capacity check comes before any creation, so a full column logs the reason and shows an
    // alert instead of adding anything.
    const bool addsInput = button == &addBar.generatorButton || button == &addBar.receiverButton || button == &addBar.orvButton;
    if ((addsInput && ! hasRoomForInput()) || (button == &addBar.senderButton && ! hasRoomForOutput()))
    {
        const auto message = addsInput ? "A workspace holds at most " + juce::String (maximumInputs) + " inputs. Delete an input to add another."
                                       : "A workspace holds at most " + juce::String (maximumOutputs) + " outputs. Delete an output to add another.";
        juce::Logger::writeToLog ("Module not added: " + message);
        Alert::show (Alert::workspaceFullTitle, message);
        return;
    }

    if (button == &addBar.generatorButton)
    {
        addGenerator (nextInputName ("Generator "));
        return;
    }

    if (button == &addBar.receiverButton)
    {
        juce::Logger::writeToLog ("Creating Receiver 01a");
        addReceiver (nextInputName ("Receiver "));
        return;
    }

    if (button == &addBar.orvButton)
    {
        addDawLinkReader (nextInputName ("ORV Reader "));
        return;
    }

    if (button == &addBar.senderButton)
    {
        addSender (nextSenderName());
        return;
    }

    // Delete buttons are checked last; each belongs to exactly one card, found by comparing
    // addresses.
    for (auto* card : inputCards)
        if (button == &card->deleteButton)
            return deleteInputCard (card);

    for (auto* sender : outputs)
        if (button == &sender->deleteButton)
            return deleteSender (sender);
}
