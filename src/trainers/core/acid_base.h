#pragma once

// The kinds of acid-base disorder, below the case table and the generator that both name them.
namespace hz::trainers {

// The acid-base disorders a case is built from, as the pack's "teaching_key" names them.
enum class AcidBase { metabolicAcidosisHighAg, metabolicAcidosisNormalAg, metabolicAlkalosis, respiratoryAcidosis, respiratoryAlkalosis };

}  // namespace hz::trainers
