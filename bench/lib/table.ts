// Figures of both programs, their medians and ratio, printed as one Markdown table.
export interface Figure {
  name: string;
  unit: string;
  norva: number[];
  floor?: number[];
  /** The peers' samples of the same figure, by peer name. */
  peers?: Record<string, number[]>;
  /** `ratio`: Norva over floor at most `limit`; `max`: Norva's median below `limit`. */
  target?: { kind: "ratio" | "max"; limit: number; text: string };
  note?: string;
}

export function median(values: number[]): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

function show(value: number, unit: string) {
  if (!Number.isFinite(value)) return "–";
  const digits = Math.abs(value) >= 100 ? 0 : Math.abs(value) >= 10 ? 1 : 2;
  return `${value.toLocaleString("en-US", { maximumFractionDigits: digits })} ${unit}`;
}

export function verdict(figure: Figure): { ratio: number; met: boolean | undefined } {
  const norva = median(figure.norva);
  const floor = figure.floor ? median(figure.floor) : NaN;
  const ratio = norva / floor;
  if (!figure.target) return { ratio, met: undefined };
  const measured = figure.target.kind === "ratio" ? ratio : norva;
  return {
    ratio,
    met: Number.isFinite(measured) ? measured <= figure.target.limit : undefined,
  };
}

export function renderTable(figures: Figure[]): string {
  const peers = [...new Set(figures.flatMap((figure) => Object.keys(figure.peers ?? {})))];
  const rows = [
    ["| Figure | Norva | Floor", ...peers, "Ratio | Target | Met |"].join(" | "),
    ["| --- | ---: | ---:", ...peers.map(() => "---:"), "---: | --- | :---: |"].join(" | "),
  ];
  for (const figure of figures) {
    const { ratio, met } = verdict(figure);
    const runs = figure.norva.length > 1 ? ` (median of ${figure.norva.length})` : "";
    rows.push(
      [
        "",
        figure.name + runs + (figure.note ? ` ${figure.note}` : ""),
        show(median(figure.norva), figure.unit),
        figure.floor ? show(median(figure.floor), figure.unit) : "–",
        ...peers.map((peer) => {
          const samples = figure.peers?.[peer];
          return samples?.length ? show(median(samples), figure.unit) : "–";
        }),
        Number.isFinite(ratio) ? `${ratio.toFixed(2)}×` : "–",
        figure.target?.text ?? "",
        met === undefined ? "" : met ? "yes" : "**no**",
        "",
      ]
        .join(" | ")
        .trim(),
    );
  }
  return rows.join("\n");
}
