<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- Destination points: per vehicle (ROW) the entries and exits (children with an EVENTTIME). -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-points"/>
      <xsl:with-param name="content">
        <xsl:for-each select="ROW">
          <xsl:call-template name="group-heading"><xsl:with-param name="text" select="CAR_NAME"/></xsl:call-template>
          <table>
            <xsl:call-template name="table-attributes"/>
            <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-point"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-direction"/></xsl:call-template>
            </tr>
            <xsl:for-each select="*[string-length(EVENTTIME) &gt; 2]">
              <tr>
                <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="EVENTTIME"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="EVENTNAME"/></xsl:call-template>
              <xsl:call-template name="direction"><xsl:with-param name="distance" select="EVENTDIST"/></xsl:call-template>
              </tr>
            </xsl:for-each>
            <xsl:if test="not(*[string-length(EVENTTIME) &gt; 2])">
              <xsl:call-template name="none-row"><xsl:with-param name="columns" select="3"/></xsl:call-template>
            </xsl:if>
          </table>
        </xsl:for-each>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
