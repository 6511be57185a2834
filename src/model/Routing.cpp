/*
 * Picks a routing colour by drawing random RGB triples until one passes both the brightness test
 * and the spacing test.
 */
#include "Routing.h"

#include <algorithm>
#include <cmath>

RoutingColour chooseRoutingColour (const std::vector<RoutingColour>& existing, juce::Random& random)
{
    const auto n = (int) existing.size();

    for (;;)
    {
        RoutingColour c;
        c.red = random.nextInt (256);
        c.green = random.nextInt (256);
        c.blue = random.nextInt (256);

        if (c.red + c.green + c.blue < 400)
            continue;

        if (n == 0)
            return c;

        // The spacing shrinks as routings are added: with 4 present, a colour needs a distance of
        // 50 from each. With more than 200, integer division gives 0, and only brightness then
        // matters.
        const auto minimumDistance = 200 / n;
        const bool tooClose = std::any_of (existing.begin(), existing.end(), [&] (const RoutingColour& e)
                                           {
                                               const auto dr = c.red - e.red, dg = c.green - e.green, db = c.blue - e.blue;
                                               return (int) std::sqrt ((double) (dr * dr + dg * dg + db * db)) < minimumDistance; });
        if (! tooClose)
            return c;
    }
}
