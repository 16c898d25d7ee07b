#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ctrl {

/// One curve of the trend chart: its settings, its latest value and state, and its recorded
/// points in time order. It keeps at most `capacity` points and drops the oldest beyond that, so
/// that a chart left open for days holds a bounded amount of memory. Owned by the chart.
class TrendCurve {
public:
    /// The state of a point that has no value: the line breaks there.
    static constexpr std::int32_t kNoValue = -1;

    struct Point {
        double time;
        double value;
        std::int32_t state;
        bool hasValue() const { return state != kNoValue; }
        /// A value that can be drawn: not-a-number and infinite values break the line as a
        /// point without value does.
        bool isDrawable() const { return hasValue() && std::isfinite(value); }
    };
    /// The first and last time and the smallest and largest value of the points with a value.
    struct Extent {
        double firstTime;
        double lastTime;
        double minimum;
        double maximum;
    };

    TrendCurve() = default;
    TrendCurve(std::string name, std::int32_t color, std::int32_t scale)
        : m_name(std::move(name)), m_color(color), m_scale(scale) {}

    const std::string& name() const { return m_name; }
    void setName(std::string value) { m_name = std::move(value); }
    /// Colour as 0x00BBGGRR.
    std::int32_t color() const { return m_color; }
    void setColor(std::int32_t value) { m_color = value; }
    /// The value scale (1 to 6) the curve is drawn against; 0 hides it.
    std::int32_t scale() const { return m_scale; }
    void setScale(std::int32_t value) { m_scale = value; }
    std::int32_t number() const { return m_number; }
    void setNumber(std::int32_t value) { m_number = value; }
    /// Hidden by the user with its curve button.
    bool userHidden() const { return m_userHidden; }
    void setUserHidden(bool value) { m_userHidden = value; }

    double latestValue() const { return m_latestValue; }
    /// Takes the value of the next point; a curve that had no value (state kNoValue) has one now.
    void setLatestValue(double value);
    std::int32_t latestState() const { return m_latestState; }
    void setLatestState(std::int32_t value) { m_latestState = value; }
    /// The time of the newest point; 0 when there is none.
    double latestTime() const { return m_points.empty() ? 0 : m_points.back().time; }

    /// Records a point at `time` with the latest value and state. A time earlier than the newest
    /// point's is put in its place in time order.
    void record(double time);
    /// Removes every point; the settings and the latest value and state stay.
    void clear();
    /// The most points kept (at least 1); fewer points are kept at once when lowered.
    void setCapacity(std::size_t capacity);

    std::int32_t pointCount() const { return static_cast<std::int32_t>(m_points.size()); }
    std::int32_t valueCount() const { return m_valueCount; }
    const std::deque<Point>& points() const { return m_points; }
    /// A summary of kBlock points in a row that all have a drawable value: the first and last
    /// point's time and value and the smallest and largest value. Drawing takes a block at once
    /// where it falls into one pixel column, without reading its points.
    static constexpr std::size_t kBlock = 16;
    struct Block {
        double firstTime;
        double lastTime;
        double firstValue;
        double lastValue;
        double minimum;
        double maximum;
    };
    /// The block that starts at point `index`; nullptr when no whole block of drawable values
    /// starts there. Drawing asks at every point, so the common answer is quick.
    const Block* blockAt(std::size_t index) const {
        return (m_firstNumber + index) % kBlock != 0 ? nullptr : wholeBlockAt(index);
    }

    /// The extent of the points with a drawable value; nullopt when there are none.
    std::optional<Extent> extent() const;
    /// The value of the curve's line at `time`: a point's own value at its time, and between two
    /// points with drawable values the value on the straight line that joins them. nullopt
    /// where the curve draws no line: before its first point, after its last, and in a gap.
    std::optional<double> lineValueAt(double time) const;

private:
    struct Summary {
        Block block;
        std::size_t count;
        bool drawable;
    };

    void dropOldest();
    /// Takes the newest point into the block summaries.
    void summarizeNewest();
    void resummarize();
    const Block* wholeBlockAt(std::size_t index) const;

    std::string m_name;
    std::int32_t m_color = 0;
    std::int32_t m_scale = 0;
    std::int32_t m_number = -1;
    bool m_userHidden = false;
    double m_latestValue = 0;
    std::int32_t m_latestState = kNoValue;
    std::deque<Point> m_points;
    std::int32_t m_valueCount = 0;
    std::size_t m_capacity = 100000;
    // Block k covers the points recorded as number k * kBlock to (k + 1) * kBlock - 1, counted
    // over the curve's life, so that dropping the oldest point moves no block boundary.
    std::deque<Summary> m_blocks;
    std::size_t m_firstNumber = 0; // the number of the oldest point kept
    std::size_t m_firstBlock = 0;  // the block that m_blocks.front() is
};

} // namespace ctrl
