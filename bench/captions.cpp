// One caption reading of a large Teams window: the tree walk into elements (5,900 of them: toolbars, a roster, a
// chat pane and a caption list of 60 lines), the in-call test, the caption region, its lines and their slots, as the
// caption thread does it once a second. Beside it, the reference: a plain recursive walk of the same tree that
// visits every node and touches its name, with nothing recognised.
#include <benchmark/benchmark.h>

#include <string>

#include "app/platform/element_tree.hpp"
#include "app/platform/fake/fake_automation.hpp"
#include "quv-core/captions/assembly.hpp"

namespace {

using namespace quv;
using namespace quv::app;
using fake::FakeNode;
namespace type = captions::control_type;

FakeNode leaf(int32_t control_type, std::string name, std::string id = {}) {
  return fake::element(control_type, std::move(name), std::move(id));
}

FakeNode large_window() {
  FakeNode window = fake::element(type::kWindow, "Quarterly planning | Microsoft Teams");
  FakeNode toolbar = fake::element(type::kPane, "Meeting controls");
  for (int i = 0; i < 40; ++i) toolbar.children.push_back(leaf(type::kButton, "Control " + std::to_string(i)));
  toolbar.children.push_back(leaf(type::kButton, "Leave", "hangup-button"));
  window.children.push_back(toolbar);
  FakeNode roster = fake::element(type::kList, "Participants");
  for (int i = 0; i < 600; ++i) {
    FakeNode person = fake::element(type::kListItem, "Person " + std::to_string(i));
    for (int j = 0; j < 6; ++j) person.children.push_back(leaf(type::kText, "detail " + std::to_string(j)));
    roster.children.push_back(person);
  }
  window.children.push_back(roster);
  FakeNode chat = fake::element(type::kDocument, "Chat");
  for (int i = 0; i < 500; ++i) {
    FakeNode message = fake::element(type::kGroup, "Message " + std::to_string(i));
    message.children.push_back(leaf(type::kText, "Someone wrote something about the plan, item " + std::to_string(i)));
    message.children.push_back(leaf(type::kButton, "React"));
    chat.children.push_back(message);
  }
  window.children.push_back(chat);
  FakeNode captions_list = fake::element(type::kList, "Live Captions");
  for (int i = 0; i < 60; ++i) {
    FakeNode item = fake::element(type::kListItem);
    item.children.push_back(leaf(type::kText, i % 2 ? "Ana Ruiz" : "Bo Chen"));
    item.children.push_back(leaf(type::kText, "and that is why we move the launch by a week, line " + std::to_string(i)));
    captions_list.children.push_back(item);
  }
  window.children.push_back(captions_list);
  return window;
}

size_t count_nodes(const FakeNode& node) {
  size_t count = 1;
  for (const FakeNode& child : node.children) count += count_nodes(child);
  return count;
}

void BM_CaptionReading(benchmark::State& state) {
  auto bus = std::make_unique<fake::FakeAutomation>();
  const FakeNode tree = large_window();
  bus->set_tree(1, tree);
  UiaClient client{std::move(bus)};
  captions::CaptionTracker tracker;
  int64_t at = 0;
  for (auto _ : state) {
    auto elements = read_window_tree(client, 1);
    const bool in_call = captions::in_call_button_present(captions::MeetingApp::Teams, *elements);
    auto region = captions::captions_region_present(captions::MeetingApp::Teams, *elements);
    auto snapshot = captions::caption_tracker_update(tracker, 1, at += 1'000, captions::CaptionOrigin::App,
                                                     captions::caption_lines(captions::MeetingApp::Teams, *elements, *region));
    benchmark::DoNotOptimize(in_call);
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["elements"] = static_cast<double>(count_nodes(tree));
}
BENCHMARK(BM_CaptionReading)->Unit(benchmark::kMillisecond);

// The reference: the same tree through the same fake bus, every node visited once, nothing recognised.
void plain_walk(ElementTree& tree, ElementTree::Node node, size_t& bytes) {
  bytes += tree.name(node).value_or("").size();
  for (ElementTree::Node child : tree.children(node).value_or(std::vector<ElementTree::Node>{})) {
    plain_walk(tree, child, bytes);
  }
}

void BM_PlainWalkReference(benchmark::State& state) {
  fake::FakeAutomation bus;
  const FakeNode tree = large_window();
  bus.set_tree(1, tree);
  for (auto _ : state) {
    auto read = bus.read_tree(1);
    size_t bytes = 0;
    plain_walk(**read, (*read)->root(), bytes);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["elements"] = static_cast<double>(count_nodes(tree));
}
BENCHMARK(BM_PlainWalkReference)->Unit(benchmark::kMillisecond);

}  // namespace
