#include "renderer/ui/temp_memory.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

namespace qv::renderer {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::uint64_t temp_fnv(std::uint64_t h, std::string_view s) {
  for (unsigned char c : s) {
    h ^= c;
    h *= kFnvPrime;
  }
  return h;
}

TempId temp_nonzero(std::uint64_t h) { return h == 0 ? 1 : h; }

using MemoryMap = std::unordered_map<ImGuiContext*, std::unique_ptr<TempMemory>>;
MemoryMap& memories() {
  static MemoryMap map;
  return map;
}

void drop_memory(ImGuiContext* ctx, ImGuiContextHook*) { memories().erase(ctx); }

}  // namespace

TempId temp_id(std::string_view name) { return temp_nonzero(temp_fnv(kFnvOffset, name)); }

TempId temp_id(TempId parent, std::string_view name) {
  std::uint64_t h = kFnvOffset;
  for (int i = 0; i < 8; ++i) {
    h ^= (parent >> (8 * i)) & 0xFFu;
    h *= kFnvPrime;
  }
  return temp_nonzero(temp_fnv(h, name));
}

TempMemory& temp_memory(ImGuiContext* ctx) {
  if (ctx == nullptr) ctx = ImGui::GetCurrentContext();
  auto [it, added] = memories().try_emplace(ctx);
  if (added) {
    it->second = std::make_unique<TempMemory>();
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = &drop_memory;
    ImGui::AddContextHook(ctx, &hook);
  }
  return *it->second;
}

TempId quick_editor_open_id(std::string_view editor) { return temp_id(fmt::format("quick_{}_editor_open", editor)); }
TempId quick_editor_draft_id(std::string_view editor) { return temp_id(fmt::format("quick_{}_draft", editor)); }
TempId quick_editor_error_id(std::string_view editor) { return temp_id(fmt::format("quick_{}_err", editor)); }

bool any_quick_editor_open(const TempMemory& mem) {
  for (std::string_view editor : kQuickEditors) {
    if (mem.get<bool>(quick_editor_open_id(editor)).value_or(false)) return true;
  }
  return false;
}

void write_back_quick_editor(TempMemory& mem, std::string_view editor, bool open, std::string draft,
                             std::optional<std::string> error) {
  mem.insert(quick_editor_open_id(editor), open);
  mem.insert(quick_editor_draft_id(editor), std::move(draft));
  if (open && error) {
    mem.insert(quick_editor_error_id(editor), std::move(*error));
  } else {
    mem.remove<std::string>(quick_editor_error_id(editor));
  }
}

}  // namespace qv::renderer
