// The run page's chart: one pane per channel over a shared time axis, drawn
// by the packaged chart library from the compact block the server sends
// (see web/ChartData.h). Drag zooms, shift-drag pans, a double-click shows
// everything; the panes follow each other.
(function () {
  "use strict";
  var host = document.getElementById("chart");
  if (!host || typeof Dygraph === "undefined") { return; }
  var started = performance.now();
  var meta = JSON.parse(host.getAttribute("data-meta"));
  var colours = ["#c0392b", "#1f5fa8", "#2e8b3a", "#8e44ad", "#d35400", "#16808a", "#7f6000", "#555555"];

  function decode(buffer) {
    var head = new DataView(buffer, 0, 24);
    var magic = String.fromCharCode(head.getUint8(0), head.getUint8(1), head.getUint8(2), head.getUint8(3));
    if (magic !== "QVC1") { throw new Error("not chart data"); }
    var n = head.getUint32(4, true);
    var c = head.getUint32(8, true);
    var first = head.getFloat64(16, true);
    var offsets = new Int32Array(buffer, 24, n);
    var values = [];
    for (var k = 0; k < c; k++) {
      values.push(new Float32Array(buffer, 24 + 4 * n + 4 * n * k, n));
    }
    return { n: n, first: first, offsets: offsets, values: values };
  }

  function limitPainter(limits) {
    return function (ctx, area, g) {
      limits.forEach(function (limit) {
        var y = g.toDomYCoord(limit.value);
        ctx.save();
        ctx.strokeStyle = limit.kind === "high" ? "#d0021b" : "#1565c0";
        ctx.setLineDash([6, 4]);
        ctx.lineWidth = 1.2;
        ctx.beginPath();
        ctx.moveTo(area.x, y);
        ctx.lineTo(area.x + area.w, y);
        ctx.stroke();
        ctx.restore();
      });
    };
  }

  function valueRange(values, limits) {
    var lo = Infinity, hi = -Infinity;
    for (var i = 0; i < values.length; i++) {
      var v = values[i];
      if (v < lo) { lo = v; }
      if (v > hi) { hi = v; }
    }
    limits.forEach(function (l) { lo = Math.min(lo, l.value); hi = Math.max(hi, l.value); });
    if (!isFinite(lo)) { return null; }
    var pad = (hi - lo) * 0.08 || 1;
    return [lo - pad, hi + pad];
  }

  function draw(data) {
    var times = new Array(data.n);
    for (var i = 0; i < data.n; i++) {
      times[i] = new Date((data.first + data.offsets[i]) * 1000);
    }
    var graphs = [];
    var pending = meta.channels.length;
    meta.channels.forEach(function (channel, k) {
      var title = document.createElement("div");
      title.className = "pane-title";
      title.textContent = channel.name + (channel.unit ? " (" + channel.unit + ")" : "");
      var pane = document.createElement("div");
      pane.className = "pane";
      pane.id = "pane-" + k;
      host.appendChild(title);
      host.appendChild(pane);
      var values = data.values[k];
      var rows = new Array(data.n);
      for (var i = 0; i < data.n; i++) { rows[i] = [times[i], values[i]]; }
      var g = new Dygraph(pane, rows, {
        labels: ["time", channel.name],
        colors: [colours[k % colours.length]],
        strokeWidth: 1.2,
        valueRange: valueRange(values, channel.limits),
        underlayCallback: limitPainter(channel.limits),
        axes: { y: { valueFormatter: function (v) { return v.toFixed(channel.decimals); } } },
        legend: "follow",
        animatedZooms: false,
        drawCallback: function (graph, initial) {
          if (initial && --pending === 0) {
            host.setAttribute("data-ready", "1");
            host.setAttribute("data-draw-ms", String(Math.round(performance.now() - started)));
          }
          var range = graph.xAxisRange();
          host.setAttribute("data-window", Math.round(range[0] / 1000) + "," + Math.round(range[1] / 1000));
        }
      });
      graphs.push(g);
    });
    if (graphs.length > 1 && Dygraph.synchronize) {
      Dygraph.synchronize(graphs, { selection: true, zoom: true, range: false });
    }
    window.quorvelGraphs = graphs;
  }

  var request = new XMLHttpRequest();
  request.open("GET", host.getAttribute("data-src"));
  request.responseType = "arraybuffer";
  request.onload = function () {
    if (request.status !== 200) { host.setAttribute("data-error", String(request.status)); return; }
    host.setAttribute("data-bytes", String(request.response.byteLength));
    draw(decode(request.response));
  };
  request.send();
})();
