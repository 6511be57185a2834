/*
 * Draws each icon kind once, white on a transparent 64-pixel square, and keeps it in its own slot
 * of a singleton that the framework deletes at shutdown. image draws a kind on its first request
 * and then returns the kept image. drawable and setUp wrap that image for the two button types.
 * Both tint it with an overlay colour rather than drawing coloured copies.
 */
#include "Icons.h"

#include <array>

namespace Icons
{
namespace
{
constexpr int size = 64;

// Coordinates are fractions of the 64-pixel square, so s × 0.5 is the centre at 32.
juce::Path pathOf (Kind kind)
{
    juce::Path p;
    const auto s = (float) size;

    switch (kind)
    {
        case Kind::plus:
            p.addRectangle (s * 0.46f, s * 0.25f, s * 0.08f, s * 0.5f);
            p.addRectangle (s * 0.25f, s * 0.46f, s * 0.5f, s * 0.08f);
            break;
        case Kind::cross:
        {
            // The plus's upright bar, turned 45 degrees each way about the centre.
            juce::Path bar;
            bar.addRectangle (s * 0.46f, s * 0.25f, s * 0.08f, s * 0.5f);
            p.addPath (bar, juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4, s / 2, s / 2));
            p.addPath (bar, juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4, s / 2, s / 2));
            break;
        }
        case Kind::play:
            p.addTriangle (s * 0.3f, s * 0.2f, s * 0.3f, s * 0.8f, s * 0.8f, s * 0.5f);
            break;
        case Kind::stop:
            p.addRectangle (s * 0.25f, s * 0.25f, s * 0.5f, s * 0.5f);
            break;
        case Kind::back:
            p.addRectangle (s * 0.2f, s * 0.2f, s * 0.08f, s * 0.6f);
            p.addTriangle (s * 0.75f, s * 0.2f, s * 0.75f, s * 0.8f, s * 0.3f, s * 0.5f);
            break;
        case Kind::clock:
            p.addRectangle (s * 0.47f, s * 0.22f, s * 0.06f, s * 0.3f);
            p.addRectangle (s * 0.47f, s * 0.47f, s * 0.22f, s * 0.06f);
            break;
        case Kind::format:
            p.addRectangle (s * 0.15f, s * 0.3f, s * 0.7f, s * 0.08f);
            p.addRectangle (s * 0.15f, s * 0.46f, s * 0.7f, s * 0.08f);
            p.addRectangle (s * 0.15f, s * 0.62f, s * 0.7f, s * 0.08f);
            break;
        case Kind::fullScreen:
            // Four 16-pixel squares, each 9.6 px in from two edges.
            for (auto [x, y] : { std::pair { 0.15f, 0.15f }, { 0.6f, 0.15f }, { 0.15f, 0.6f }, { 0.6f, 0.6f } })
                p.addRectangle (s * x, s * y, s * 0.25f, s * 0.25f);
            break;
        case Kind::settings:
            p.addEllipse (s * 0.2f, s * 0.45f, s * 0.12f, s * 0.12f);
            p.addEllipse (s * 0.44f, s * 0.45f, s * 0.12f, s * 0.12f);
            p.addEllipse (s * 0.68f, s * 0.45f, s * 0.12f, s * 0.12f);
            break;
        case Kind::infinity:
        {
            juce::Path loop;
            // Two loops crossing at the centre, stroked 4.48 px wide into p.
            loop.startNewSubPath (s * 0.5f, s * 0.5f);
            loop.cubicTo (s * 0.65f, s * 0.3f, s * 0.9f, s * 0.3f, s * 0.9f, s * 0.5f);
            loop.cubicTo (s * 0.9f, s * 0.7f, s * 0.65f, s * 0.7f, s * 0.5f, s * 0.5f);
            loop.cubicTo (s * 0.35f, s * 0.3f, s * 0.1f, s * 0.3f, s * 0.1f, s * 0.5f);
            loop.cubicTo (s * 0.1f, s * 0.7f, s * 0.35f, s * 0.7f, s * 0.5f, s * 0.5f);
            juce::PathStrokeType (s * 0.07f).createStrokedPath (p, loop);
            break;
        }
        case Kind::sidebar:
        {
            juce::Path chevron;
            chevron.startNewSubPath (s * 0.35f, s * 0.2f);
            chevron.lineTo (s * 0.65f, s * 0.5f);
            chevron.lineTo (s * 0.35f, s * 0.8f);
            juce::PathStrokeType (s * 0.08f).createStrokedPath (p, chevron);
            break;
        }
    }

    return p;
}

// These kinds are drawn inside a ring.
bool inCircle (Kind kind)
{
    return kind == Kind::plus || kind == Kind::cross || kind == Kind::clock;
}

juce::Image draw (Kind kind)
{
    // The image starts cleared, so everything but the white shapes stays transparent.
    juce::Image im (juce::Image::ARGB, size, size, true);
    juce::Graphics g (im);
    g.setColour (juce::Colours::white);

    // Inset 2 px with a 3 px line, so the ring stays inside the 64-pixel image.
    if (inCircle (kind))
        g.drawEllipse (2.0f, 2.0f, size - 4.0f, size - 4.0f, 3.0f);

    g.fillPath (pathOf (kind));
    return im;
}

// A 64-pixel picture is 16 KB; drawn per button, a workspace of 64
// generators held some 24 MB of copies of the same six pictures. Released
// with the framework, before its leak checks run.
struct DrawnIcons : juce::DeletedAtShutdown
{
    // One slot per kind, indexed by the enum's value; sizing the array on sidebar needs sidebar to
    // stay the last kind.
    std::array<juce::Image, (size_t) Kind::sidebar + 1> images;

    // Clears the singleton's pointer, so a later getInstance builds a fresh, empty set.
    ~DrawnIcons() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DrawnIcons)
};

JUCE_IMPLEMENT_SINGLETON (DrawnIcons)
} // namespace

juce::Image image (Kind kind)
{
    auto& im = DrawnIcons::getInstance()->images[(size_t) kind];

    // An invalid image marks a kind that has not been drawn yet.
    if (! im.isValid())
        im = draw (kind);

    return im;
}

std::unique_ptr<juce::Drawable> drawable (Kind kind, juce::Colour colour)
{
    auto d = std::make_unique<juce::DrawableImage>();
    d->setImage (image (kind));
    d->setOverlayColour (colour);
    return d;
}

void setUp (juce::ImageButton& button, Kind kind)
{
    const auto im = image (kind);
    // No resizing to fit, rescaling when the button's size changes, and proportions kept. The same
    // picture serves all three states, and only the overlay tells them apart.
    button.setImages (false, true, true, im, 1.0f, normalOverlay, im, 1.0f, overOverlay, im, 1.0f, downOverlay);
}
} // namespace Icons
