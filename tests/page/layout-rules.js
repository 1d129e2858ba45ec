// The panel's layout rules, as a user would see them broken: wrapped or clipped headings, controls
// spilling out of their panel, controls lying on top of each other, the top bar's controls leaving it.
// A script expression: a function that runs inside the page and gives the faults it finds (none when the
// rules hold). The browser tests and the web-view test program both read this file and run it in the page.
(() => {
  const faults = [];
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    const cs = getComputedStyle(el);
    return r.width > 0 && r.height > 0 && cs.visibility !== 'hidden' && !el.closest('[aria-hidden="true"], .osc-sync-ghost');
  };
  // Line boxes of an element's text: more than one distinct top means it wrapped.
  const lineCount = (el) => {
    let most = 0;
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      most = Math.max(most, tops.size);
    }
    return most;
  };
  // Whether an element's text is wider than its content box, to the fraction of a pixel (WebKit rounds
  // the whole-pixel scrollWidth and clientWidth of a box at a fractional place differently).
  const textWiderThanBox = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const cs = getComputedStyle(el);
    const edges = ['paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth'].reduce((sum, p) => sum + parseFloat(cs[p]), 0);
    return range.getBoundingClientRect().width > el.getBoundingClientRect().width - edges + 0.5;
  };
  const name = (el) => `${el.tagName.toLowerCase()}.${[...el.classList].join('.')}[${el.dataset.param || el.dataset.value || el.dataset.toggle || el.textContent.trim().slice(0, 12)}]`;
  for (const m of document.querySelectorAll('.module')) {
    const mr = m.getBoundingClientRect();
    const panel = (m.querySelector('h2') || { textContent: m.className }).textContent;
    const h = m.querySelector('h2');
    if (h) {
      if (lineCount(h) > 1) faults.push(`${panel}: heading wraps`);
      if (textWiderThanBox(h)) faults.push(`${panel}: heading clipped`);
    }
    const leaves = [...m.querySelectorAll('h2, .section-switch, .knob-block, .vslider-block, .wheel-block, .slider-row > label, .slider-row > .vslider, button, select, input, .jack-block, .xy-pad, .eq, .eq-readout, .patchbay-hint, video, .minmax-pair span, .combo-label, label')]
      .filter(visible);
    for (const el of leaves) {
      const r = el.getBoundingClientRect();
      if (r.left < mr.left - 0.5 || r.right > mr.right + 0.5 || r.top < mr.top - 0.5 || r.bottom > mr.bottom + 0.5) {
        faults.push(`${panel}: ${name(el)} leaves its panel`);
      }
    }
    for (let i = 0; i < leaves.length; i++) {
      for (let j = i + 1; j < leaves.length; j++) {
        const a = leaves[i], b = leaves[j];
        if (a.contains(b) || b.contains(a)) continue;
        const ra = a.getBoundingClientRect(), rb = b.getBoundingClientRect();
        const ox = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
        const oy = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
        if (ox > 0.5 && oy > 0.5) faults.push(`${panel}: ${name(a)} overlaps ${name(b)}`);
      }
    }
  }
  for (const el of document.querySelectorAll('.knob-readout, .synth label, .synth button')) {
    if (!visible(el)) continue;
    if (lineCount(el) > 1 || el.scrollWidth > el.clientWidth + 1) faults.push(`${name(el)} wraps or is clipped`);
  }
  const bar = document.querySelector('.topbar').getBoundingClientRect();
  for (const el of document.querySelectorAll('.topbar button, .topbar select, .topbar img')) {
    if (!visible(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.left < bar.left || r.right > bar.right || r.top < bar.top || r.bottom > bar.bottom) faults.push(`top bar: ${name(el)} leaves the bar`);
  }
  return faults;
})
